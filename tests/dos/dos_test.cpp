// lumo.com under DOSBox: every end-to-end case in one DOSBox run, each output and exit
// status compared byte for byte with what the POSIX program gives for the same file and keys.
// The cases whose file is larger than the DOS buffer are expected at the DOS program's tsize.
// A few cases also run with their output on DOSBox's own console, and the screen they leave
// (read by SCREEN.COM) is compared with what the model of an 80x25 terminal shows after the
// case's expected bytes, as on tmux and GNU screen.
// Usage: dos_tests LUMO.COM LUMO.ELF NM SCREEN.COM
// (skipped, status 77, where DOSBox is not installed)
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

#include "tests/lib/bytes.h"
#include "tests/lib/cases.h"
#include "tests/lib/run.h"
#include "tests/lib/screen_model.h"
#include "text/text.h"

namespace {

constexpr int SKIPPED = 77;
constexpr int DOSBOX_SECONDS = 120;  // the whole run; a hanging case is stopped here
// The stack pointer DOS gives a .COM program when the whole segment is free, as in DOSBox.
constexpr unsigned ENTRY_SP = 0xFFFE;

struct Run {
    std::string folder;
    bool stopped = false;  // DOSBox was still running at the deadline
    double seconds = 0;
};

Run dosbox_run;
std::vector<Case> dos_cases;
std::string unfinished;  // the first case that left no exit status: the one that hung
// The cases also run on the console: rows that fill 80 columns or pass them, scrolling,
// the text running out on the bottom row, keys typed into the last column, and bytes 0x80 to
// 0xFF, each of which DOS draws in one cell as the model does.
const std::vector<std::string> screen_cases = {"first",   "scroll",   "full80",   "full80v",
                                               "full80r", "over80",   "right",    "pastend",
                                               "tabs",    "midtyped", "ctrlbyte", "c1pairs"};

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
// between the end of the program and the stack's reserve.
unsigned dos_tsize(const std::string& nm, const std::string& elf)
{
    unsigned free_start = symbol(nm, elf, "lumo_free_start");
    unsigned reserve = symbol(nm, elf, "lumo_stack_reserve");
    unsigned room = ENTRY_SP - reserve - free_start;
    unsigned size = TSIZE_MAX;
    while (size > room)
        size -= TSIZE_STEP;
    return size;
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

// Writes the program, every case's file and keys, the batch that runs them all and appends
// each exit status to STATUS.LST, and the DOSBox configuration that runs the batch and quits.
void prepare(const std::string& folder, const std::string& com, const std::string& screen_com)
{
    write_file(folder + "/LUMO.COM", read_file(com));
    write_file(folder + "/SCREEN.COM", read_file(screen_com));
    mkdir((folder + "/SUBDIR").c_str(), 0700);
    std::string batch = "@ECHO OFF\r\n";
    for (const Case& c : dos_cases) {
        std::string name = dos_name(c.name);
        write_file(folder + "/" + name + ".TXT", c.file);
        write_file(folder + "/" + name + ".KEY", c.keys);
        std::string run = "LUMO.COM" + arguments(c, name + ".TXT") + " < " + name + ".KEY";
        batch += run + " > " + name + ".OUT\r\n" + record_status(name);
    }
    for (const std::string& name : screen_cases) {
        std::string upper = dos_name(name.c_str());
        batch += "LUMO.COM " + upper + ".TXT < " + upper + ".KEY\r\n" + record_status(upper + "-C");
        batch += "SCREEN.COM " + upper + ".SCR\r\n";
    }
    write_file(folder + "/RUN.BAT", batch);
    std::string config = "[sdl]\noutput=surface\n[dosbox]\nmemsize=16\n[cpu]\ncycles=max\n";
    config += "[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n";
    config += "[autoexec]\nmount c \"" + folder + "\"\nc:\ncall RUN.BAT\nexit\n";
    write_file(folder + "/dosbox.conf", config);
}

// Runs DOSBox once over all cases, headless, stopped at the deadline if a case hangs.
void run_dosbox(Run& run)
{
    std::string command = "cd '" + run.folder + "' && HOME='" + run.folder +
                          "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout -k 5 " +
                          std::to_string(DOSBOX_SECONDS) +
                          " dosbox -conf dosbox.conf -noconsole > dosbox.log 2>&1";
    auto begin = std::chrono::steady_clock::now();
    int status = std::system(command.c_str());
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    run.stopped = WIFEXITED(status) && (WEXITSTATUS(status) == 124 || WEXITSTATUS(status) == 137);
}

// The exit status DOS recorded for a run: 0, 1, 2 for 2 or more, -1 when it never ended.
int recorded_status(const std::string& folder, const std::string& run)
{
    std::istringstream lines(read_file(folder + "/STATUS.LST"));
    std::string name;
    int level, status = -1;
    while (lines >> name >> level)
        if (name == run && level > status)
            status = level;
    return status;
}

// Compares one case's output and status with the POSIX program's.
void check_case(const Case& c)
{
    int status = recorded_status(dosbox_run.folder, dos_name(c.name));
    if (status == -1 && unfinished == c.name)
        FAIL() << "case " << c.name << " did not finish"
               << (dosbox_run.stopped
                       ? ": DOSBox was stopped after " + std::to_string(DOSBOX_SECONDS) + " s"
                       : ": DOSBox ended in it");
    if (status == -1)
        FAIL() << "case " << c.name << " was not reached: case " << unfinished << " did not finish";
    EXPECT_BYTES(c.output, read_file(dosbox_run.folder + "/" + dos_name(c.name) + ".OUT"));
    EXPECT_EQ(c.status, status);
}

// What a SCREEN.COM file shows, as the model writes it: each row's characters without
// trailing blanks, then the cursor's column and row; empty when there is no such file.
std::string screen_text(const std::string& cells)
{
    if (cells.size() != 4002)
        return "";
    std::string shown;
    for (int row = 0; row < 25; row++) {
        std::string line;
        for (int col = 0; col < 80; col++)
            line += cells[static_cast<size_t>(row * 80 + col) * 2];
        line.erase(line.find_last_not_of(' ') + 1);
        shown += line + "\n";
    }
    return shown + "cursor " + std::to_string(cells[4000]) + " " + std::to_string(cells[4001]) +
           "\n";
}

// Compares the screen a case left on DOSBox's console with the expected one.
void check_screen(const std::string& name)
{
    std::string upper = dos_name(name.c_str());
    ASSERT_EQ(0, recorded_status(dosbox_run.folder, upper + "-C"))
        << "the console run of " << name << " did not finish, or ended with another status";
    std::string shown = screen_text(read_file(dosbox_run.folder + "/" + upper + ".SCR"));
    ASSERT_NE("", shown) << "the console run of " << name << " left no screen";
    for (const Case& c : dos_cases) {
        if (c.name == name) {
            EXPECT_BYTES(model_picture(c.output), shown);
        }
    }
}

// One test per case, named after it, checking what the single DOSBox run left.
class DosCase : public ::testing::Test {
  public:
    explicit DosCase(const Case& c) : c_(c) {}
    void TestBody() override
    {
        check_case(c_);
    }

  private:
    Case c_;
};

// One test per console run, checking the screen it left.
class DosScreen : public ::testing::Test {
  public:
    explicit DosScreen(const std::string& name) : name_(name) {}
    void TestBody() override
    {
        check_screen(name_);
    }

  private:
    std::string name_;
};

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 5) {
        (void)std::fprintf(stderr, "usage: dos_tests LUMO.COM LUMO.ELF NM SCREEN.COM\n");
        return 2;
    }
    if (!on_path("dosbox")) {
        std::printf("dosbox is not installed: the DOS test is skipped (apt-get install dosbox)\n");
        return SKIPPED;
    }
    unsigned buffer_size = dos_tsize(argv[3], argv[2]);
    std::printf("lumo.com gets a text buffer of %u bytes\n", buffer_size);
    for (const Case& c : cases())
        if (!c.large)
            dos_cases.push_back(c);
    for (const Case& c : large_cases(buffer_size))
        dos_cases.push_back(c);

    dosbox_run.folder = temp_folder();
    prepare(dosbox_run.folder, argv[1], argv[4]);
    run_dosbox(dosbox_run);
    std::printf("DOSBox ran %zu cases in %.1f s\n", dos_cases.size(), dosbox_run.seconds);
    for (const Case& c : dos_cases)
        if (unfinished.empty() && recorded_status(dosbox_run.folder, dos_name(c.name)) == -1)
            unfinished = c.name;
    if (!unfinished.empty())
        std::printf("case %s did not finish\n", unfinished.c_str());

    for (const Case& c : dos_cases)
        ::testing::RegisterTest("DosBox", c.name, nullptr, nullptr, __FILE__, __LINE__,
                                [c]() -> ::testing::Test* { return new DosCase(c); });
    for (const std::string& name : screen_cases)
        ::testing::RegisterTest("DosBoxConsole", name.c_str(), nullptr, nullptr, __FILE__, __LINE__,
                                [name]() -> ::testing::Test* { return new DosScreen(name); });
    int failed = RUN_ALL_TESTS();
    if (failed)
        std::printf("DOSBox's files are kept in %s\n", dosbox_run.folder.c_str());
    else
        remove_folder(dosbox_run.folder);
    return failed;
}
