// Writes the screen scenes for run.sh: cases of the end-to-end table whose pictures are
// compared on real terminals, each as NAME.txt (the file), NAME.keys (the keys, one byte
// each), NAME.screen (what the model of an 80x25 terminal shows after lumo's expected bytes)
// and a line "NAME LOCALE" in the list "scenes".
// Usage: screen_scenes FOLDER
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/lib/cases.h"
#include "tests/lib/terminal.h"

namespace {

// The cases shown on the terminals: their text and lumo's output are plain ASCII, so every
// terminal draws them cell for cell as the model does.
const char* const scene_names[] = {"full80",  "full80v", "full80r", "over80",   "scroll", "right",
                                   "pastend", "tabs",    "c1pairs", "midtyped", "first"};

void write(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

void write_scene(const std::string& folder, const Case& c, const char* locale, std::ofstream& list)
{
    std::string name = folder + "/" + c.name;
    write(name + ".txt", c.file);
    write(name + ".keys", c.keys);
    write(name + ".screen", terminal_picture(c.output));
    list << c.name << " " << locale << "\n";
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        (void)std::fprintf(stderr, "usage: screen_scenes FOLDER\n");
        return 2;
    }
    std::string folder = argv[1];
    std::ofstream list(folder + "/scenes", std::ios::binary);
    for (const char* name : scene_names)
        for (const Case& c : cases())
            if (c.name == std::string(name))
                write_scene(folder, c, "C.UTF-8", list);
    write_scene(folder, eight_bit_case(), "C", list);
    return 0;
}
