// lumo.com under DOSBox. Every end-to-end case, its output redirected to a file, and its
// output and exit status compared byte for byte with the case table's; the cases whose file
// is larger than the DOS buffer are expected at the tsize lumo.com's docs state, which the
// program's layout must give, on the console too (its cells taken out). And the scenes on
// DOSBox's own console, where lumo.com draws the page itself through its own terminal: the
// screen each leaves (read by SCREEN.COM: its size, mode, cells with their colours, and the
// cursor) compared whole with what the model of a terminal of that size shows after the
// case's expected bytes, on each video adapter DOSBox has (and a scene of rows that repeat,
// scrolled down and up, on each of them). On the default one also once in
// white on blue, once in 40 columns (too small: the message and status 1), and once in 80x50
// over a screen full of text; on the EGA once in 80x43.
// Usage: dos_tests LUMO.COM LUMO.ELF NM SCREEN.COM VIDEO.COM DOSBOX.SH
// (skipped, status 77, where DOSBox is not installed)
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "tests/lib/bytes.h"
#include "tests/lib/cases.h"
#include "tests/lib/pages.h"
#include "tests/lib/run.h"
#include "tests/lib/screen_model.h"
#include "text/text.h"

namespace {

constexpr int SKIPPED = 77;
constexpr int DOSBOX_SECONDS = 120;  // one session; a hanging case is stopped here
// The stack pointer DOS gives a .COM program when the whole segment is free, as in DOSBox.
constexpr unsigned ENTRY_SP = 0xFFFE;
constexpr unsigned char COLOUR_TEXT = 3, MONO_TEXT = 7;  // the video modes of the screens
constexpr unsigned char GREY_ON_BLACK = 0x07, WHITE_ON_BLUE = 0x1F;

// What one run on the console should leave: the screen's size as the BIOS says it, its video
// mode as function 0Fh reports it, and its colour; and how many of its last rows lie past the
// page lumo draws, full of the "#" VIDEO.COM R put there, which lumo must leave as they are.
struct Screen {
    int rows = 25, columns = 80;
    unsigned char mode = COLOUR_TEXT;
    unsigned char attribute = GREY_ON_BLACK;
    int past_page = 0;
};

// One run of lumo.com on DOSBox's console, and the screen SCREEN.COM saves after it.
struct ConsoleRun {
    std::string id;     // its screen's file is named so: at most 8 letters
    Case scene;         // the file, the keys and lumo's expected bytes
    std::string setup;  // batch lines run before lumo.com, to set the screen up
    Screen screen;
    std::string after = {};  // batch lines run after it, before the screen is saved

    // The name its exit status is recorded under, apart from the redirected cases'.
    std::string status_name() const
    {
        return id + "-C";
    }
};

// One DOSBox session, on one of its video adapters: the redirected cases (on the default
// one only) and the console runs, in one batch.
struct Session {
    std::string machine;
    std::vector<Case> redirected;
    std::vector<ConsoleRun> console;
    std::string folder;
    bool stopped = false;    // DOSBox was still running at the deadline
    std::string unfinished;  // the first run that left no exit status: the one that hung
};

std::vector<Session> sessions;

// True when a program of that name is on the PATH.
bool on_path(const std::string& name)
{
    std::string command = "command -v " + name + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// The value of a symbol in the ELF file, read with nm; 0 when it is not there.
unsigned symbol(const std::string& nm, const std::string& elf, const std::string& name)
{
    std::string command = nm + " '" + elf + "'";
    FILE* pipe = popen(command.c_str(), "r");
    unsigned value = 0;
    char line[256];
    while (pipe && std::fgets(line, sizeof line, pipe)) {
        unsigned address;
        char type;
        char found[200];
        // NOLINTNEXTLINE(cert-err34-c): a line of nm's that does not parse is not the symbol
        if (std::sscanf(line, "%x %c %199s", &address, &type, found) == 3 && name == found)
            value = address;
    }
    if (pipe)
        pclose(pipe);
    return value;
}

// The buffer the DOS program gets: the largest of the sizes the loader tries that fits
// between the end of the program (and the console's cells, cells bytes, when the output is
// the console) and the stack's reserve.
unsigned dos_tsize(const std::string& nm, const std::string& elf, unsigned cells = 0)
{
    unsigned free_start = symbol(nm, elf, "lumo_free_start");
    unsigned reserve = symbol(nm, elf, "lumo_stack_reserve");
    unsigned room = ENTRY_SP - reserve - free_start - cells;
    unsigned size = TSIZE_MAX;
    while (size > room)
        size -= TSIZE_STEP;
    return size;
}

// The text buffers lumo.com's layout gives: with its output redirected, and on consoles of
// 80x25 and 80x50, whose cells come out of the same room.
struct BufferSizes {
    unsigned redirected, console_80x25, console_80x50;
};
BufferSizes buffer_sizes;

// The buffer the docs state for a console of the given cells: the size stated, less the whole
// steps of the loader that the cells take.
unsigned stated_on_console(unsigned cells)
{
    return (LUMO_DOS_TEXT_BUFFER - cells) / TSIZE_STEP * TSIZE_STEP;
}

// The sizes the docs state are the ones the program's layout gives: a layout that gives less
// fails the build, and one that gives more leaves the docs understating it.
TEST(DosBuffer, is_the_size_the_docs_state)
{
    EXPECT_EQ(LUMO_DOS_TEXT_BUFFER, buffer_sizes.redirected);
    EXPECT_EQ(stated_on_console(80 * 25), buffer_sizes.console_80x25);
    EXPECT_EQ(stated_on_console(80 * 50), buffer_sizes.console_80x50);
}

// The command tail of a case, in DOS file names.
std::string arguments(const Case& c, const std::string& file)
{
    std::string tail;
    for (const std::string& arg : case_arguments(c.args, {file, "NOSUCH.TXT", "SUBDIR"}))
        tail += " " + arg;
    return tail;
}

// The batch lines that append "NAME level" to STATUS.LST for each level the exit status
// reaches. DOSBox redirects an IF's output even when its test fails, so they append.
std::string record_status(const std::string& name)
{
    std::string lines = "IF NOT ERRORLEVEL 1 ECHO " + name + " 0 >> STATUS.LST\r\n";
    lines += "IF ERRORLEVEL 1 ECHO " + name + " 1 >> STATUS.LST\r\n";
    return lines + "IF ERRORLEVEL 2 ECHO " + name + " 2 >> STATUS.LST\r\n";
}

// Rows that repeat, blank rows and rows of all 80 columns, scrolled down four lines from the
// bottom row and back up four from the top: a page whose rows stand where the rows below or
// above them stood, or where some of them stood, drawn as it is.
Case repeating_rows_scene()
{
    std::vector<std::string> lines;
    for (int i = 0; i < 40; i++) {
        const std::string kinds[] = {"", std::string(80, static_cast<char>('a' + i % 26)), "again",
                                     "again", "line " + std::to_string(i)};
        lines.push_back(kinds[i % 5]);
    }
    std::string out = first_page(lines) + repeat(24, CUD);
    for (int first = 1; first <= 4; first++)
        out += drawn_page(lines, first) + CUP(24, 0);
    out += repeat(24, CUU);
    for (int first = 3; first >= 0; first--)
        out += drawn_page(lines, first) + CUP(0, 0);
    return {
        "lifts",      Args::file, file_of(lines), repeat(28, "\x18") + repeat(28, "\x17") + "\x03",
        out + "<03>", 0,          false};
}

// The console runs on every adapter: each scene, in the colours DOS starts with.
std::vector<ConsoleRun> scene_runs(unsigned char mode)
{
    std::vector<ConsoleRun> runs;
    std::vector<Case> scenes = scene_cases(true);
    scenes.push_back(repeating_rows_scene());
    for (const Case& c : scenes) {
        ConsoleRun run{dos_name(c.name), c, "", Screen{}};
        run.screen.mode = mode;
        runs.push_back(run);
    }
    return runs;
}

// The case of that name.
Case case_named(const char* name)
{
    for (const Case& c : cases())
        if (c.name == std::string(name))
            return c;
    return {};
}

// Keys typed into the last column of the 25th row of a screen of rows rows full of text (the
// 8x8 font, VIDEO.COM 5: 50 rows on a VGA, 43 on an EGA), which lumo's erase clears whole and
// where nothing scrolls.
ConsoleRun rows_run(const char* id, int rows)
{
    return {id,
            case_named("midtyped"),
            "VIDEO.COM 5\r\nTYPE FILL.TXT\r\n",
            {rows, 80, COLOUR_TEXT, GREY_ON_BLACK}};
}

// A session on the machine, whose text screen is in the mode: the scenes on its console.
Session session_on(const char* machine, unsigned char mode)
{
    Session s;
    s.machine = machine;
    s.console = scene_runs(mode);
    return s;
}

// A scene after a mode set that kept the screen, cleared in white on blue before: the BIOS
// reports the mode with bit 7 set, and lumo draws in the colour it finds, itself (through
// DOS the colour would be lost).
ConsoleRun kept_screen_run()
{
    return {"KEPT",
            case_named("scroll"),
            "VIDEO.COM C\r\nVIDEO.COM M83\r\n",
            {25, 80, COLOUR_TEXT | 0x80, WHITE_ON_BLUE}};
}

// The console runs of the default adapter only: a scene over a screen cleared in white on
// blue, whose colour lumo keeps; a screen of 40 columns, where lumo only says that it is too
// small and ends with status 1; keys typed into the last column of the 25th row of an 80x50
// screen full of text, which lumo's erase clears whole and nothing scrolls; a mode set that
// kept the screen; and the BIOS's rows 49 in a mode of 25, where lumo draws 25 and leaves the
// memory past them as it was.
std::vector<ConsoleRun> screen_setup_runs()
{
    Case narrow = case_named("first");
    narrow.name = "narrow";
    narrow.output = TOO_SMALL;
    narrow.status = 1;
    return {
        {"COLOURED", case_named("scroll"), "VIDEO.COM C\r\n", {25, 80, COLOUR_TEXT, WHITE_ON_BLUE}},
        {"NARROW", narrow, "VIDEO.COM 1\r\n", {25, 40, 1, GREY_ON_BLACK}},
        rows_run("ROWS50", 50),
        kept_screen_run(),
        {"TALLROWS",
         case_named("scroll"),
         "VIDEO.COM 3\r\nVIDEO.COM R\r\n",
         {49, 80, COLOUR_TEXT, GREY_ON_BLACK, 24}}};
}

// A wide text mode of an SVGA card: a scene drawn there by lumo itself, in its size as the
// BIOS keeps it (DOSBox's ET4000 BIOS says 86 rows in modes 18h and 22h, and the card shows 88).
struct WideMode {
    unsigned char mode;
    int rows;
    int columns = 132;
};

// The scene in each wide mode of an adapter, the page's cells made white on blue after the
// mode set (VIDEO.COM F, straight into video memory, for DOSBox's BIOS clears some of these
// screens only in its own records and then says white on blue under the cursor where the
// screen shows grey on black), or else left as the mode set leaves them: there the BIOS of
// DOSBox's Paradise and ET4000 cards says colour 0 under the cursor (function 08h). lumo takes
// the colour of the page's own cell, or light grey on black where that would hide the text.
std::vector<ConsoleRun> wide_runs(std::initializer_list<WideMode> modes, bool cleared = true)
{
    std::vector<ConsoleRun> runs;
    for (const WideMode& m : modes) {
        char hex[3];
        (void)std::snprintf(hex, sizeof hex, "%02X", m.mode);
        runs.push_back(
            {std::string(cleared ? "MODE" : "PLAIN") + hex,
             case_named("scroll"),
             std::string("VIDEO.COM M") + hex + "\r\n" + (cleared ? "VIDEO.COM F\r\n" : ""),
             {m.rows, m.columns, m.mode, cleared ? WHITE_ON_BLUE : GREY_ON_BLACK}});
    }
    return runs;
}

// A session on an SVGA card with only its wide modes' scenes: first after the mode set alone
// (in the plain modes given, before any screen was cleared in white on blue), then cleared.
Session wide_session(const char* machine, std::initializer_list<WideMode> modes,
                     std::initializer_list<WideMode> plain)
{
    Session s;
    s.machine = machine;
    s.console = wide_runs(plain, false);
    for (const ConsoleRun& run : wide_runs(modes))
        s.console.push_back(run);
    ConsoleRun lifts = s.console.back();
    lifts.id = "LIFTS";
    lifts.scene = repeating_rows_scene();
    s.console.push_back(lifts);
    return s;
}

// Writes a case's file and keys.
void write_case_files(const std::string& folder, const Case& c)
{
    std::string name = dos_name(c.name);
    write_file(folder + "/" + name + ".TXT", c.file);
    write_file(folder + "/" + name + ".KEY", c.keys);
}

// Writes the programs, every case's file and keys, a screen's worth of text to fill 80x50,
// and the batch that runs them all and appends each exit status to STATUS.LST.
void prepare(const Session& s, const std::string& com, const std::string& screen_com,
             const std::string& video_com)
{
    write_file(s.folder + "/LUMO.COM", read_file(com));
    write_file(s.folder + "/SCREEN.COM", read_file(screen_com));
    write_file(s.folder + "/VIDEO.COM", read_file(video_com));
    mkdir((s.folder + "/SUBDIR").c_str(), 0700);
    std::string fill;
    for (int i = 0; i < 60; i++)
        fill += "text that was on the screen before, line " + std::to_string(i) + "\r\n";
    write_file(s.folder + "/FILL.TXT", fill);
    std::string batch = "@ECHO OFF\r\n";
    for (const Case& c : s.redirected) {
        std::string name = dos_name(c.name);
        write_case_files(s.folder, c);
        std::string run = "LUMO.COM" + arguments(c, name + ".TXT") + " < " + name + ".KEY";
        batch += run + " > " + name + ".OUT\r\n" + record_status(name);
    }
    for (const ConsoleRun& run : s.console) {
        std::string name = dos_name(run.scene.name);
        write_case_files(s.folder, run.scene);
        batch += run.setup + "LUMO.COM" + arguments(run.scene, name + ".TXT") + " < " + name +
                 ".KEY\r\n" + record_status(run.status_name()) + run.after + "SCREEN.COM " +
                 run.id + ".SCR\r\n";
    }
    write_file(s.folder + "/RUN.BAT", batch);
}

// Runs one DOSBox session over its folder, headless, stopped at the deadline if a run hangs.
void run_dosbox(Session& s, const std::string& dosbox_sh)
{
    std::string command = "sh '" + dosbox_sh + "' '" + s.folder + "' " +
                          std::to_string(DOSBOX_SECONDS) + " -machine " + s.machine;
    int status = std::system(command.c_str());
    s.stopped = WIFEXITED(status) && (WEXITSTATUS(status) == 124 || WEXITSTATUS(status) == 137);
}

// The exit status DOS recorded for a run: 0, 1, 2 for 2 or more, -1 when it never ended.
int recorded_status(const Session& s, const std::string& run)
{
    std::istringstream lines(read_file(s.folder + "/STATUS.LST"));
    std::string name;
    int level, status = -1;
    while (lines >> name >> level)
        if (name == run && level > status)
            status = level;
    return status;
}

// Fails unless the run ended; says which run hung and why the others were not reached.
void expect_finished(const Session& s, const std::string& run)
{
    if (recorded_status(s, run) != -1)
        return;
    if (s.unfinished == run)
        FAIL() << run << " on " << s.machine << " did not finish"
               << (s.stopped ? ": DOSBox was stopped after " + std::to_string(DOSBOX_SECONDS) + " s"
                             : ": DOSBox ended in it");
    FAIL() << run << " on " << s.machine << " was not reached: " << s.unfinished
           << " did not finish";
}

// Compares one redirected case's output and status with the case table's.
void check_case(const Session& s, const Case& c)
{
    std::string name = dos_name(c.name);
    expect_finished(s, name);
    EXPECT_BYTES(c.output, read_file(s.folder + "/" + name + ".OUT"));
    EXPECT_EQ(c.status, recorded_status(s, name));
}

// What SCREEN.COM saved: the screen's size and mode, then its cells and the cursor.
struct Dump {
    int columns = 0, rows = 0, mode = -1;
    std::vector<std::string> lines;  // the characters of each row
    std::string attributes;          // the colour of every cell, row after row
    int cursor_column = -1, cursor_row = -1;
};

// Reads a SCREEN.COM file; its rows empty when there is none or it is cut short.
Dump read_dump(const std::string& path)
{
    std::string bytes = read_file(path);
    Dump dump;
    if (bytes.size() < 4)
        return dump;
    dump.columns = static_cast<unsigned char>(bytes[0]);
    dump.rows = static_cast<unsigned char>(bytes[1]);
    dump.mode = static_cast<unsigned char>(bytes[2]);
    size_t cells = static_cast<size_t>(dump.rows) * static_cast<size_t>(dump.columns);
    if (bytes.size() != 4 + 2 * cells + 2)
        return dump;
    for (int row = 0; row < dump.rows; row++) {
        std::string line;
        for (int column = 0; column < dump.columns; column++) {
            size_t at = 4 + 2 * static_cast<size_t>(row * dump.columns + column);
            line += bytes[at];
            dump.attributes += bytes[at + 1];
        }
        dump.lines.push_back(line);
    }
    dump.cursor_column = static_cast<unsigned char>(bytes[4 + 2 * cells]);
    dump.cursor_row = static_cast<unsigned char>(bytes[5 + 2 * cells]);
    return dump;
}

// Compares the screen a console run left with the model's for the run's bytes: its size and
// mode, every cell and the cursor, and the colour of every cell.
void check_screen(const Session& s, const ConsoleRun& run)
{
    expect_finished(s, run.status_name());
    EXPECT_EQ(run.scene.status, recorded_status(s, run.status_name()));
    Dump dump = read_dump(s.folder + "/" + run.id + ".SCR");
    ASSERT_FALSE(dump.lines.empty()) << run.id << " on " << s.machine << " left no screen";
    EXPECT_EQ(run.screen.mode, dump.mode) << "the video mode";
    std::string expected =
        model_picture(run.scene.output, run.screen.rows - run.screen.past_page, run.screen.columns);
    std::string past_page;
    for (int row = 0; row < run.screen.past_page; row++)
        past_page += std::string(static_cast<size_t>(run.screen.columns), '#') + "\n";
    expected.insert(expected.rfind("cursor"), past_page);
    EXPECT_BYTES(expected, screen_picture(dump.lines, dump.cursor_column, dump.cursor_row));
    EXPECT_BYTES(std::string(static_cast<size_t>(run.screen.rows * run.screen.columns),
                             static_cast<char>(run.screen.attribute)),
                 dump.attributes)
        << "the colours, one byte a cell";
}

// One test per redirected case, named after it, checking what its session left.
class DosCase : public ::testing::Test {
  public:
    DosCase(const Session& s, const Case& c) : session_(s), case_(c) {}
    void TestBody() override
    {
        check_case(session_, case_);
    }

  private:
    const Session& session_;
    Case case_;
};

// One test per console run, checking the screen it left.
class DosScreen : public ::testing::Test {
  public:
    DosScreen(const Session& s, ConsoleRun run) : session_(s), run_(std::move(run)) {}
    void TestBody() override
    {
        check_screen(session_, run_);
    }

  private:
    const Session& session_;
    ConsoleRun run_;
};

// The first run of a session that left no exit status, or "".
std::string first_unfinished(const Session& s)
{
    for (const Case& c : s.redirected)
        if (recorded_status(s, dos_name(c.name)) == -1)
            return dos_name(c.name);
    for (const ConsoleRun& run : s.console)
        if (recorded_status(s, run.status_name()) == -1)
            return run.status_name();
    return "";
}

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 7) {
        (void)std::fprintf(
            stderr, "usage: dos_tests LUMO.COM LUMO.ELF NM SCREEN.COM VIDEO.COM DOSBOX.SH\n");
        return 2;
    }
    if (!on_path("dosbox")) {
        std::printf("dosbox is not installed: the DOS test is skipped (apt-get install dosbox)\n");
        return SKIPPED;
    }
    unsigned buffer_size = LUMO_DOS_TEXT_BUFFER;
    buffer_sizes = {dos_tsize(argv[3], argv[2]), dos_tsize(argv[3], argv[2], 80 * 25),
                    dos_tsize(argv[3], argv[2], 80 * 50)};

    // The default adapter (an S3 VGA card), then the others DOSBox has: a VGA without SVGA
    // modes, an EGA, a CGA, and a Hercules card in the monochrome mode 7 at B000h.
    Session main_session = session_on("svga_s3", COLOUR_TEXT);
    for (const Case& c : cases())
        if (!c.large)
            main_session.redirected.push_back(c);
    for (const Case& c : large_cases(buffer_size))
        main_session.redirected.push_back(c);
    for (const ConsoleRun& run : screen_setup_runs())
        main_session.console.push_back(run);
    for (const ConsoleRun& run : wide_runs({{0x54, 43}, {0x55, 25}}))
        main_session.console.push_back(run);
    // The BIOS's columns word 0, where lumo takes the adapter's 80 columns (the word is set
    // back before the screen is saved). Last: a lumo that took the 0 would hang, and the runs
    // after it would not be reached.
    main_session.console.push_back({"NOCOLS", case_named("scroll"),
                                    "VIDEO.COM 3\r\nVIDEO.COM Z\r\n", Screen{}, "VIDEO.COM W\r\n"});
    sessions.push_back(main_session);
    sessions.push_back(session_on("vgaonly", COLOUR_TEXT));
    sessions.push_back(session_on("ega", COLOUR_TEXT));
    sessions.back().console.push_back(rows_run("ROWS43", 43));
    sessions.back().console.push_back(kept_screen_run());
    sessions.push_back(session_on("cga", COLOUR_TEXT));
    sessions.push_back(session_on("hercules", MONO_TEXT));
    // The SVGA cards with 132-column text modes of their own: each mode's scene only, after
    // the mode set alone too where the BIOS says colour 0, and mode 3 beside them.
    sessions.push_back(wide_session("svga_et4000", {{0x18, 86}, {0x22, 86}, {0x23, 25}, {0x24, 25}},
                                    {{0x18, 86}, {0x03, 25, 80}}));
    sessions.push_back(
        wide_session("svga_paradise", {{0x54, 43}, {0x55, 25}, {0x56, 43}, {0x57, 25}},
                     {{0x54, 43}, {0x55, 25}, {0x56, 43}, {0x57, 25}, {0x03, 25, 80}}));

    std::vector<std::thread> running;
    for (Session& s : sessions) {
        s.folder = temp_folder();
        prepare(s, argv[1], argv[4], argv[5]);
        running.emplace_back([&s, dosbox_sh = std::string(argv[6])] { run_dosbox(s, dosbox_sh); });
    }
    for (std::thread& t : running)
        t.join();
    for (Session& s : sessions) {
        s.unfinished = first_unfinished(s);
        std::printf("DOSBox (%s) ran %zu cases and %zu console runs%s\n", s.machine.c_str(),
                    s.redirected.size(), s.console.size(),
                    s.unfinished.empty() ? "" : ("; " + s.unfinished + " did not finish").c_str());
    }

    for (const Session& s : sessions) {
        for (const Case& c : s.redirected)
            ::testing::RegisterTest("DosBox", c.name, nullptr, nullptr, __FILE__, __LINE__,
                                    [&s, c]() -> ::testing::Test* { return new DosCase(s, c); });
        std::string suite = "DosBoxConsole_" + s.machine;
        for (const ConsoleRun& run : s.console)
            ::testing::RegisterTest(
                suite.c_str(), run.id.c_str(), nullptr, nullptr, __FILE__, __LINE__,
                [&s, run]() -> ::testing::Test* { return new DosScreen(s, run); });
    }
    int failed = RUN_ALL_TESTS();
    for (const Session& s : sessions) {
        if (failed)
            std::printf("DOSBox's files (%s) are kept in %s\n", s.machine.c_str(),
                        s.folder.c_str());
        else
            remove_folder(s.folder);
    }
    return failed;
}
