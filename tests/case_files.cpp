// Writes the end-to-end cases as files, for the tests that cannot drive lumo from C++.
//   case_files wine FOLDER    every case: NAME.TXT the file, NAME.KEY the keys, NAME.ARG the
//                             arguments one a line, NAME.EXP the expected output, and
//                             CASES.LST with a line "NAME status large" for each case
//   case_files scenes FOLDER  the cases whose pictures are compared on real terminals:
//                             NAME.txt, NAME.keys, NAME.screen (what the model of an 80x25
//                             terminal shows after lumo's expected bytes) and a line
//                             "NAME LOCALE" in the list "scenes"; and the resize scene:
//                             NAME.txt, NAME.keys, the pictures NAME.first, NAME.small and
//                             NAME.screen, and a line "NAME LOCALE" in the list "resizes"
//   case_files consoles FOLDER
//                             the scenes shown on a console that draws every byte in one
//                             cell, in windows of 80x25 and larger: NAME.txt, NAME.keys,
//                             NAME.COLUMNSxROWS.screen (what the model of a terminal of the
//                             window's size shows after lumo's expected bytes) and a line
//                             "NAME COLUMNSxROWS WINDOW ENDING" in the list "consoles", where
//                             WINDOW is "new" for a blank window and "held" for one that held
//                             text, and ENDING is "ends" when the keys end with Ctrl-C and
//                             "waits" when lumo is left waiting for more
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/lib/bytes.h"
#include "tests/lib/cases.h"
#include "tests/lib/run.h"
#include "tests/lib/screen_model.h"

namespace {

// The cases shown on the terminals: their text and lumo's output are plain ASCII, so every
// terminal draws them cell for cell as the model does.
const char* const scene_names[] = {"full80",  "full80v", "full80r", "over80",   "scroll", "right",
                                   "pastend", "tabs",    "c1pairs", "midtyped", "first"};

// The scenes on consoles: the terminals' scenes but the one for an 8-bit terminal (a console
// shows the bytes 0x80 to 0x9F as letters of its code page), and the control bytes, which a
// console shows one byte to a cell.
const char* const console_names[] = {"full80",  "full80v",  "full80r", "over80",
                                     "scroll",  "right",    "pastend", "tabs",
                                     "c1pairs", "midtyped", "first",   "ctrlbyte"};

// A window larger than 80x25, which held text before: keys typed past column 80 there.
struct Window {
    const char* name;
    int columns, rows;
};
const Window larger_windows[] = {{"midtyped", 100, 30}};

// One case for wine, named as DOS names it.
void write_case(const std::string& folder, const Case& c, std::ofstream& list)
{
    std::string name = dos_name(c.name);
    std::string base = folder + "/" + name;
    write_file(base + ".TXT", c.file);
    write_file(base + ".KEY", c.keys);
    write_file(base + ".EXP", c.output);
    std::ofstream args(base + ".ARG", std::ios::binary);
    for (const std::string& arg :
         case_arguments(c.args, {name + ".TXT", "no such file.txt", "FOLDER"}))
        args << arg << '\n';
    list << name << ' ' << c.status << ' ' << (c.large ? 1 : 0) << '\n';
}

// One scene for the terminals, viewed in the locale.
void write_scene(const std::string& folder, const Case& c, const char* locale, std::ofstream& list)
{
    std::string name = folder + "/" + c.name;
    write_file(name + ".txt", c.file);
    write_file(name + ".keys", c.keys);
    write_file(name + ".screen", model_picture(c.output));
    list << c.name << " " << locale << "\n";
}

// The resize scene: the first page at 80x25 (NAME.first); the window shrunk to 80x24, where the
// keys take the cursor to the bottom row and scroll three lines, each page drawn on 24 rows
// (NAME.small); then grown back to 80x25 with the terminal's scrollback cleared, so that only
// lumo's redraw on the resize can bring the page's top row back (NAME.screen).
void write_resize_scene(const std::string& folder, std::ofstream& list)
{
    std::string name = folder + "/resize";
    auto lines = numbered(40);
    std::string scrolled = drawn_page(lines, 3, 0) + CUP(24, 0);
    write_file(name + ".txt", file_of(lines));
    write_file(name + ".keys", repeat(24 + 3, "\x18"));
    write_file(name + ".first", model_picture(first_page(lines)));
    write_file(name + ".small", model_picture(scrolled, 24));
    write_file(name + ".screen", model_picture(scrolled));
    list << "resize C.UTF-8\n";
}

// One scene for a console window of columns by rows, new or held.
void write_console(const std::string& folder, const Case& c, int columns, int rows,
                   const char* window, std::ofstream& list)
{
    std::string name = folder + "/" + c.name;
    std::string size = std::to_string(columns) + "x" + std::to_string(rows);
    write_file(name + ".txt", c.file);
    write_file(name + ".keys", c.keys);
    write_file(name + "." + size + ".screen", model_picture(c.output, rows, columns));
    bool ends = !c.keys.empty() && c.keys.back() == '\x03';
    list << c.name << " " << size << " " << window << " " << (ends ? "ends" : "waits") << "\n";
}

}  // namespace

int main(int argc, char** argv)
{
    std::string kind = argc == 3 ? argv[1] : "";
    if (kind != "wine" && kind != "scenes" && kind != "consoles") {
        (void)std::fprintf(stderr, "usage: case_files wine|scenes|consoles FOLDER\n");
        return 2;
    }
    std::string folder = argv[2];
    if (kind == "wine") {
        std::ofstream list(folder + "/CASES.LST", std::ios::binary);
        for (const Case& c : cases())
            write_case(folder, c, list);
        return list ? 0 : 1;
    }
    if (kind == "consoles") {
        std::ofstream list(folder + "/consoles", std::ios::binary);
        for (const char* name : console_names)
            for (const Case& c : cases())
                if (c.name == std::string(name))
                    write_console(folder, c, 80, 25, "new", list);
        for (const Window& w : larger_windows)
            for (const Case& c : cases())
                if (c.name == std::string(w.name))
                    write_console(folder, c, w.columns, w.rows, "held", list);
        return list ? 0 : 1;
    }
    std::ofstream list(folder + "/scenes", std::ios::binary);
    for (const char* name : scene_names)
        for (const Case& c : cases())
            if (c.name == std::string(name))
                write_scene(folder, c, "C.UTF-8", list);
    write_scene(folder, eight_bit_case(), "C", list);
    std::ofstream resizes(folder + "/resizes", std::ios::binary);
    write_resize_scene(folder, resizes);
    return list && resizes ? 0 : 1;
}
