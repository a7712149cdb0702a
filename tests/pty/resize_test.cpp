// lumo on a pseudo-terminal resized while it runs, as a terminal emulator resizes it (TIOCSWINSZ
// on the master): below 80x25 the size message in the page's place, and the page back after.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "tests/lib/bytes.h"
#include "tests/lib/cases.h"
#include "tests/lib/pages.h"
#include "tests/lib/run.h"
#include "tests/pty/pty.h"

namespace {

// The bytes lumo has read so far, by /proc: its reads of the file and of the keys.
unsigned long long bytes_read(pid_t pid)
{
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string name;
    unsigned long long count = 0;
    while (io >> name >> count)
        if (name == "rchar:")
            return count;
    return 0;
}

// Types keys that draw nothing and waits until lumo has read them all and waits for the next;
// false after the patience without.
bool type_unseen(Terminal& terminal, const std::string& keys)
{
    unsigned long long before = bytes_read(terminal.pid);
    type_keys(terminal, keys);
    return wait_until([&] {
        return bytes_read(terminal.pid) == before + keys.size() && waits_for_a_key(terminal.pid);
    });
}

// One step of a scene: the terminal given a new size (0x0: it tells none), or keys typed that
// lumo takes without a byte drawn; and what lumo writes then.
struct Step {
    unsigned short columns, rows;
    std::string keys;  // "" for a resize
    std::string bytes;
};

// The terminal given the size, and what lumo writes then.
Step resized(unsigned short columns, unsigned short rows, const std::string& bytes)
{
    return {columns, rows, "", bytes};
}

// Keys typed that lumo takes without a byte drawn.
Step typed_unseen(const std::string& keys)
{
    return {0, 0, keys, ""};
}

// The screen cleared and the size message alone on it.
std::string message()
{
    return CUP(0, 0) + ED + TOO_SMALL;
}

// The first page drawn afresh on a cleared screen, the cursor then at (row, 0).
std::string page_afresh(const std::string& redraw, int row)
{
    return CUP(0, 0) + ED + redraw.substr(0, redraw.size() - CUP(0, 0).size()) + CUP(row, 0);
}

// A terminal of 80x25 shrunk below it while lumo runs: the size message on a cleared screen in
// the page's place, the keys typed meanwhile changing the view without a byte drawn, Ctrl-C
// ending lumo with status 0 and the settings back; grown back to 80x25 (or to no size), the page
// afresh with the cursor where the view puts it. Each scene ends with Ctrl-C.
TEST(Resize, BelowEightyByTwentyFiveTheSizeMessageStandsInThePagesPlace)
{
    // The unseen keys are known read by the bytes lumo read and its wait for a key, which /proc
    // tells of an emulated lumo only as the emulator's.
    if (UNDER_EMULATOR)
        GTEST_SKIP() << "run by an emulator, whose reads and system calls /proc shows";
    Case first = cases().front();
    std::string page = first.output.substr(0, first.output.size() - 4);  // all but the "<03>"
    std::string redraw = page.substr(CUP(0, 0).size() + ED.size());      // show() alone
    std::string folder = temp_folder();
    write_file(folder + "/file.txt", first.file);
    struct {
        const char* name;
        std::vector<Step> steps;
        std::string ending;  // what Ctrl-C writes at the end
    } const scenes[] = {
        {"80x24, Ctrl-X three times and a letter, back to 80x25",
         {resized(80, 24, message()), typed_unseen("\x18\x18\x18x"),
          resized(80, 25, page_afresh(redraw, 3))},
         "<03>"},
        {"80x24, then Ctrl-C", {resized(80, 24, message())}, ""},
        {"79x25, back to 80x25",
         {resized(79, 25, message()), resized(80, 25, page_afresh(redraw, 0))},
         "<03>"},
        {"80x24, then a size that tells nothing",
         {resized(80, 24, message()), resized(0, 0, page_afresh(redraw, 0))},
         "<03>"},
    };
    for (const auto& s : scenes) {
        Terminal terminal = start_on_terminal({folder + "/file.txt"});
        std::string expected = page;
        read_until(terminal, expected);
        for (const Step& step : s.steps) {
            if (step.keys.empty())
                resize_terminal(terminal, step.columns, step.rows);
            else
                EXPECT_TRUE(type_unseen(terminal, step.keys)) << s.name << ": keys never read";
            expected += step.bytes;
            read_until(terminal, expected);
        }
        type_keys(terminal, "\x03");
        EXPECT_EQ(0, wait_for_end(terminal)) << s.name;
        EXPECT_BYTES(expected + s.ending, terminal.seen) << s.name;
        EXPECT_TRUE(same_settings(terminal.initial, settings_of(terminal))) << s.name;
        close_terminal(terminal);
    }
    remove_folder(folder);
}

// A terminal shrunk while the file loads (a FIFO whose writer stalls half way): the first screen
// is the size message, and the page comes with the resize back to 80x25.
TEST(Resize, ShrunkWhileTheFileLoadsTheFirstScreenIsTheSizeMessage)
{
    Case first = cases().front();
    std::string page = first.output.substr(0, first.output.size() - 4);  // all but the "<03>"
    std::string redraw = page.substr(CUP(0, 0).size() + ED.size());      // show() alone
    std::string folder = temp_folder();
    std::string fifo = folder + "/fifo";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    int writer = open(fifo.c_str(), O_RDWR);  // a writer from the start, so open goes on
    std::string half = first.file.substr(0, first.file.size() / 2);
    std::string rest = first.file.substr(half.size());
    ASSERT_EQ(static_cast<ssize_t>(half.size()), write(writer, half.data(), half.size()));
    Terminal terminal = start_on_terminal({fifo});
    EXPECT_TRUE(wait_for_change(terminal, terminal.initial)) << "the terminal never taken";
    resize_terminal(terminal, 80, 24);
    // lumo takes the terminal before it opens the file: the writer closed before that open
    // would leave it waiting for another.
    EXPECT_TRUE(wait_until([&] { return holds_open(terminal.pid, fifo); }));
    EXPECT_EQ(static_cast<ssize_t>(rest.size()), write(writer, rest.data(), rest.size()));
    close(writer);
    read_until(terminal, message());
    resize_terminal(terminal, 80, 25);
    read_until(terminal, message() + page_afresh(redraw, 0));
    type_keys(terminal, "\x03");
    EXPECT_EQ(0, wait_for_end(terminal));
    EXPECT_BYTES(message() + page_afresh(redraw, 0) + "<03>", terminal.seen);
    EXPECT_TRUE(same_settings(terminal.initial, settings_of(terminal)));
    close_terminal(terminal);
    remove_folder(folder);
}

}  // namespace
