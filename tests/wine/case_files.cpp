// Writes the end-to-end cases as files, for running them where the tests cannot drive lumo
// directly (wine): NAME.TXT the file, NAME.KEY the keys, NAME.ARG the arguments one a line,
// NAME.EXP the expected output, and CASES.LST with a line "NAME status large" for each case.
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/lib/cases.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        (void)std::fprintf(stderr, "usage: case_files FOLDER\n");
        return 2;
    }
    std::string folder = argv[1];
    std::ofstream list(folder + "/CASES.LST", std::ios::binary);
    for (const Case& c : cases()) {
        std::string base = folder + "/" + dos_name(c.name);
        std::ofstream(base + ".TXT", std::ios::binary) << c.file;
        std::ofstream(base + ".KEY", std::ios::binary) << c.keys;
        std::ofstream(base + ".EXP", std::ios::binary) << c.output;
        std::ofstream args(base + ".ARG", std::ios::binary);
        for (const std::string& arg :
             case_arguments(c.args, {dos_name(c.name) + ".TXT", "no such file.txt", "FOLDER"}))
            args << arg << '\n';
        list << dos_name(c.name) << ' ' << c.status << ' ' << (c.large ? 1 : 0) << '\n';
    }
    return list ? 0 : 1;
}
