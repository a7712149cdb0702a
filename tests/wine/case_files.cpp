// Writes the end-to-end cases as files, for running them where the tests cannot drive lumo
// directly (DOSBox, wine): NAME.TXT the file, NAME.KEY the keys, NAME.EXP the expected output,
// and CASES.LST with a line "name args status large" for each case.
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/lib/cases.h"

// The arguments as one word: file, none, two, missing or dir.
static const char* args_word(Args args)
{
    switch (args) {
    case Args::file: return "file";
    case Args::none: return "none";
    case Args::two_files: return "two";
    case Args::missing_file: return "missing";
    case Args::directory: return "dir";
    }
    return "file";
}

// The case's name in capitals, as DOS shows it.
static std::string upper(const char* name)
{
    std::string word = name;
    for (char& ch : word)
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 'a' + 'A');
    return word;
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        (void)std::fprintf(stderr, "usage: case_files FOLDER\n");
        return 2;
    }
    std::string folder = argv[1];
    std::ofstream list(folder + "/CASES.LST", std::ios::binary);
    for (const Case& c : cases()) {
        std::string base = folder + "/" + upper(c.name);
        std::ofstream(base + ".TXT", std::ios::binary) << c.file;
        std::ofstream(base + ".KEY", std::ios::binary) << c.keys;
        std::ofstream(base + ".EXP", std::ios::binary) << c.output;
        list << upper(c.name) << ' ' << args_word(c.args) << ' ' << c.status << ' '
             << (c.large ? 1 : 0) << '\n';
    }
    return list ? 0 : 1;
}
