// Writes the end-to-end cases as files, for the tests that cannot drive lumo from C++.
//   case_files wine FOLDER    every case: NAME.TXT the file, NAME.KEY the keys, NAME.ARG the
//                             arguments one a line, NAME.EXP the expected output, and
//                             CASES.LST with a line "NAME status large" for each case
//   case_files scenes FOLDER  the cases whose pictures are compared on real terminals:
//                             NAME.txt, NAME.keys, NAME.screen (what the model of an 80x25
//                             terminal shows after lumo's expected bytes) and a line
//                             "NAME LOCALE" in the list "scenes"; and the resize scenes:
//                             NAME.txt, NAME.keys, the pictures NAME.first, NAME.small and
//                             NAME.screen, and a line "NAME LOCALE COLUMNS ROWS" (the small
//                             size) in the list "resizes"
//   case_files consoles FOLDER
//                             the scenes shown on a console that draws every byte in one
//                             cell, in windows of 80x25 and others: SCENE.txt, SCENE.keys,
//                             SCENE.screen (what the model of a terminal of the window's last
//                             size shows after the bytes lumo is expected to write there) and
//                             a line "SCENE COLUMNSxROWS WINDOW RESIZES ENDING" in the list
//                             "consoles": WINDOW is "new" for a blank window and "held" for one
//                             that held text, RESIZES "-" or the sizes the window is given
//                             after the keys, one after the other ("80x24,80x25"), each
//                             as a user resizes the window or, after "steps:" or
//                             "buffer:", as a program does (see console_host), and "+N"
//                             after one for N of the keys' last ones typed after it, and
//                             "quiet" last for no key after the last resize, the picture
//                             waited for; ENDING lumo's exit status, or "waits" when it is
//                             left waiting for keys
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/lib/bytes.h"
#include "tests/lib/cases.h"
#include "tests/lib/pages.h"
#include "tests/lib/run.h"
#include "tests/lib/screen_model.h"

namespace {

// A scene on a console: the file and keys, the window lumo starts in and the sizes it is given
// after the keys, how lumo ends, and the picture the window shows at the end.
struct ConsoleScene {
    std::string name, file, keys;
    std::string size;     // the window at the start, COLUMNSxROWS
    std::string window;   // "new" or "held"
    std::string resizes;  // "-", or the sizes given after the keys
    std::string ending;   // lumo's exit status, or "waits"
    std::string picture;
};

// How lumo ends after the case's keys on a console, whose keys never end: with its status
// after a Ctrl-C, else still waiting.
std::string ending(const Case& c)
{
    return !c.keys.empty() && c.keys.back() == '\x03' ? std::to_string(c.status) : "waits";
}

// The console scenes: the cases in a new 80x25 window; keys typed past column 80 in a 100x30
// window that held text; the page drawn again in the whole window after the window grew, or
// shrank below 80x25 and grew back (the view two lines down, the cursor on the bottom row),
// resized as a user or as a program resizes it, with a key typed after the resize or none;
// and windows too small for the page, which get the message and status 1.
std::vector<ConsoleScene> console_scenes()
{
    std::vector<ConsoleScene> scenes;
    for (const Case& c : scene_cases(true))
        scenes.push_back(
            {c.name, c.file, c.keys, "80x25", "new", "-", ending(c), model_picture(c.output)});
    for (const Case& c : cases())
        if (c.name == std::string("midtyped"))
            scenes.push_back({"midtyped-100x30", c.file, c.keys, "100x30", "held", "-", ending(c),
                              model_picture(c.output, 30, 100)});
    auto lines = numbered(40);
    std::string keys = repeat(26, "\x18");
    std::string redrawn = drawn_page(lines, 2, 0) + CUP(24, 0);
    scenes.push_back({"grown", file_of(lines), keys, "80x25", "new", "100x30", "waits",
                      model_picture(redrawn, 30, 100)});
    scenes.push_back({"regrown", file_of(lines), keys, "80x25", "new", "80x24,80x25", "waits",
                      model_picture(redrawn)});
    // Resized as a program resizes the console, each step apart, with no event but the
    // console's own for the buffer, then a key typed at once (Ctrl-W, a row up), before which
    // lumo finds the window's last size: the size message while the window is too small, the
    // page in the whole window once it is large enough; shrunk and grown back twice in each
    // order; grown to 100x30 and back; and grown with a letter typed, which shows on the page
    // drawn for the new window, at the cursor.
    std::string up = keys + "\x17";
    std::string redrawn_up = drawn_page(lines, 2, 0) + CUP(23, 0);
    std::string twice_steps = "steps:80x20,steps:80x25,steps:80x20,steps:80x25,+1";
    std::string twice_buffer = "buffer:80x20,buffer:80x25,buffer:80x20,buffer:80x25,+1";
    scenes.push_back({"shrunk-steps", file_of(lines), up, "80x25", "new", "steps:80x20,+1", "waits",
                      model_picture(TOO_SMALL, 20, 80)});
    scenes.push_back({"regrown-steps", file_of(lines), up, "80x25", "new", twice_steps, "waits",
                      model_picture(redrawn_up)});
    scenes.push_back({"regrown-buffer", file_of(lines), up, "80x25", "new", twice_buffer, "waits",
                      model_picture(redrawn_up)});
    scenes.push_back({"grown-steps", file_of(lines), up, "80x25", "new", "steps:100x30,+1", "waits",
                      model_picture(redrawn_up, 30, 100)});
    scenes.push_back({"grown-back-steps", file_of(lines), up, "80x25", "new",
                      "steps:100x30,steps:80x25,+1", "waits", model_picture(redrawn_up)});
    scenes.push_back({"grown-typed", file_of(lines), keys + "x", "80x25", "new", "steps:100x30,+1",
                      "waits", model_picture(redrawn + "x", 30, 100)});
    // Resized in steps as a program resizes it, and then no key at all: lumo finds the
    // window's last size itself once the steps are over, and the host waits for the picture
    // (the page for 100x30, the size message for 80x20, the page again for 80x25 after a
    // shrink).
    scenes.push_back({"grown-quiet", file_of(lines), keys, "80x25", "new", "steps:100x30,quiet",
                      "waits", model_picture(redrawn, 30, 100)});
    scenes.push_back({"shrunk-quiet", file_of(lines), keys, "80x25", "new", "steps:80x20,quiet",
                      "waits", model_picture(TOO_SMALL, 20, 80)});
    scenes.push_back({"regrown-quiet", file_of(lines), keys, "80x25", "new",
                      "steps:80x20,steps:80x25,quiet", "waits", model_picture(redrawn)});
    // Keys typed while the window is too small still act, and show nowhere: Ctrl-X three times
    // there and a letter, then Ctrl-W once the window has grown back.
    scenes.push_back({"small-keys", file_of(lines),
                      "\x18\x18\x18"
                      "a\x17",
                      "80x25", "new", "steps:80x20,+4,steps:80x25,+1", "waits",
                      model_picture(drawn_page(lines, 0, 0) + CUP(2, 0))});
    struct Small {
        const char* size;
        int columns, rows;
    };
    for (const Small& small :
         {Small{"80x24", 80, 24}, Small{"79x25", 79, 25}, Small{"60x20", 60, 20}})
        scenes.push_back({std::string("small-") + small.size, file_of(lines), "\x03", small.size,
                          "new", "-", "1", model_picture(TOO_SMALL, small.rows, small.columns)});
    return scenes;
}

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

// The resize scenes: the first page at 80x25 (NAME.first); the window shrunk below it, where
// the size message stands alone on the cleared screen while the keys change the view unseen
// (NAME.small): at 80x24 the cursor goes three rows down and a letter is taken, at 79x25 the
// cursor goes to the bottom row and the view three lines down. Then the window is grown back to
// 80x25 with the terminal's scrollback cleared, and the page is drawn afresh as the view gives
// it (NAME.screen).
void write_resize_scenes(const std::string& folder, std::ofstream& list)
{
    auto lines = numbered(40);
    struct Small {
        const char* name;
        int columns, rows;
        std::string keys, page;
    } const smalls[] = {
        {"resize", 80, 24, repeat(3, "\x18") + "x", drawn_page(lines) + CUP(3, 0)},
        {"resize-columns", 79, 25, repeat(24 + 3, "\x18"), drawn_page(lines, 3) + CUP(24, 0)},
    };
    for (const Small& small : smalls) {
        std::string name = folder + "/" + small.name;
        write_file(name + ".txt", file_of(lines));
        write_file(name + ".keys", small.keys);
        write_file(name + ".first", model_picture(first_page(lines)));
        write_file(name + ".small",
                   model_picture(CUP(0, 0) + ED + TOO_SMALL, small.rows, small.columns));
        write_file(name + ".screen", model_picture(CUP(0, 0) + ED + small.page));
        list << small.name << " C.UTF-8 " << small.columns << " " << small.rows << "\n";
    }
}

// One scene for a console.
void write_console(const std::string& folder, const ConsoleScene& scene, std::ofstream& list)
{
    std::string name = folder + "/" + scene.name;
    write_file(name + ".txt", scene.file);
    write_file(name + ".keys", scene.keys);
    write_file(name + ".screen", scene.picture);
    list << scene.name << " " << scene.size << " " << scene.window << " " << scene.resizes << " "
         << scene.ending << "\n";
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
        for (const ConsoleScene& scene : console_scenes())
            write_console(folder, scene, list);
        return list ? 0 : 1;
    }
    std::ofstream list(folder + "/scenes", std::ios::binary);
    for (const Case& c : scene_cases())
        write_scene(folder, c, "C.UTF-8", list);
    write_scene(folder, eight_bit_case(), "C", list);
    std::ofstream resizes(folder + "/resizes", std::ios::binary);
    write_resize_scenes(folder, resizes);
    return list && resizes ? 0 : 1;
}
