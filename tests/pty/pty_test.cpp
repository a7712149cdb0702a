// lumo on a real pseudo-terminal: raw keys, no echo, and the settings given back on every way out.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/lib/bytes.h"
#include "tests/lib/cases.h"
#include "tests/lib/run.h"
#include "tests/pty/pty.h"

namespace {

// A terminal running lumo on a file of 30 numbered lines, with the first page drawn.
class OnTerminal : public ::testing::Test {
  protected:
    void SetUp() override
    {
        start();
    }
    void TearDown() override
    {
        finish();
    }

    // Starts lumo on a new terminal and waits for the first page.
    void start()
    {
        first = cases().front();
        folder = temp_folder();
        write_file(folder + "/file.txt", first.file);
        page = first.output.substr(0, first.output.size() - 4);  // all but the "<03>"
        terminal = start_on_terminal({folder + "/file.txt"});
        read_until(terminal, page);
        ASSERT_BYTES(page, terminal.seen);
    }
    // Closes the terminal and removes the file; harmless when done already.
    void finish()
    {
        close_terminal(terminal);
        if (!folder.empty())
            remove_folder(folder);
        folder.clear();
    }
    Case first;
    std::string folder, page;
    Terminal terminal;
};

TEST_F(OnTerminal, KeysArriveRawOneByteEachWithoutEcho)
{
    struct termios raw = settings_of(terminal);
    EXPECT_EQ(0u, raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN));
    EXPECT_EQ(0u, raw.c_iflag & (IXON | IXOFF | ICRNL | INLCR | IGNCR));
    EXPECT_EQ(0u, raw.c_oflag & OPOST);
    EXPECT_EQ(1, raw.c_cc[VMIN]);
    EXPECT_EQ(0, raw.c_cc[VTIME]);

    // Ctrl-Z, Ctrl-S, Ctrl-Q, Ctrl-\, Enter and a cursor key's sequence are keys like any other.
    type_keys(terminal, "\x1A\x13\x11\x1C\r\x1B[Aq\x03");
    EXPECT_EQ(0, wait_for_end(terminal));
    EXPECT_BYTES(page + "<1A><13><11><1C><0D><1B>[Aq<03>", terminal.seen);
}

TEST_F(OnTerminal, GivesTheSettingsBackOnEveryWayOut)
{
    struct {
        const char* name;
        int signal;  // sent from outside; 0 for Ctrl-C typed
        int status;
    } ways[] = {
        {"Ctrl-C", 0, 0},
        {"SIGTERM", SIGTERM, 128 + SIGTERM},
        {"SIGHUP", SIGHUP, 128 + SIGHUP},
        {"SIGINT", SIGINT, 128 + SIGINT},
        {"SIGQUIT", SIGQUIT, 128 + SIGQUIT},
    };
    for (auto& way : ways) {
        if (folder.empty())
            start();
        if (way.signal)
            kill(terminal.pid, way.signal);
        else
            type_keys(terminal, "\x03");
        EXPECT_EQ(way.status, wait_for_end(terminal)) << way.name;
        EXPECT_TRUE(same_settings(terminal.initial, settings_of(terminal))) << way.name;
        finish();
    }
}

TEST_F(OnTerminal, EndsPromptlyWhenTheTerminalHangsUp)
{
    close(terminal.master);
    terminal.master = -1;
    EXPECT_EQ(128 + SIGHUP, wait_for_end(terminal));
}

// What befalls lumo on its terminal once it runs.
enum class Fault { hang_up_idle, hang_up_in_redraw, stop_and_continue, output_closed, reader_gone };

// Whether the process is inside a write call just now, by /proc; true where that cannot be seen.
bool writing(pid_t pid)
{
    long call = -1;
    std::ifstream("/proc/" + std::to_string(pid) + "/syscall") >> call;
    return call == -1 || call == SYS_write;
}

// Scrolls down through a long file, far more redraws than the terminal holds unread, and
// waits until lumo is stuck writing one of them.
void flood_with_redraws(Terminal& terminal)
{
    type_keys(terminal, std::string(24 + 2000, '\x18'));
    for (int waited = 0; waited < 5000 && !writing(terminal.pid); waited += 10)
        usleep(10000);
    ASSERT_TRUE(writing(terminal.pid)) << "lumo never waited to write a redraw";
}

// Waits for lumo to set raw mode, where nothing of its output can be read.
void wait_for_raw(const Terminal& terminal)
{
    for (int waited = 0; waited < 5000; waited += 10) {
        if (!same_settings(terminal.initial, settings_of(terminal)))
            return;
        usleep(10000);
    }
}

TEST(TerminalFaults, EndOrGoOnWithTheSettingsGivenBack)
{
    struct {
        const char* name;
        Fault fault;
        int status;
    } const faults[] = {
        {"hang-up while waiting for a key", Fault::hang_up_idle, 128 + SIGHUP},
        {"hang-up while a redraw is written", Fault::hang_up_in_redraw, 128 + SIGHUP},
        {"SIGTSTP, then SIGCONT and Ctrl-C", Fault::stop_and_continue, 0},
        {"standard output closed, then Ctrl-C", Fault::output_closed, 0},
        {"output's reader gone, then Ctrl-C", Fault::reader_gone, 0},
    };
    Case first = cases().front();
    std::string page = first.output.substr(0, first.output.size() - 4);  // all but the "<03>"
    std::string redraw = page.substr(CUP(0, 0).size() + ED.size());      // show() alone
    for (const auto& f : faults) {
        std::string folder = temp_folder();
        // Scrolling that redraws on every key needs more lines than the first page's 30.
        std::string long_file;
        for (int i = 0; i < 3000; i++)
            long_file +=
                "a line long enough to fill a good part of its row: " + std::to_string(i) + "\n";
        write_file(folder + "/file.txt",
                   f.fault == Fault::hang_up_in_redraw ? long_file : first.file);
        Placing placing;
        int pipe_ends[2] = {-1, -1};
        if (f.fault == Fault::stop_and_continue)
            placing.session_leader = false;
        if (f.fault == Fault::output_closed)
            placing.output = -2;
        if (f.fault == Fault::reader_gone) {
            ASSERT_EQ(0, pipe(pipe_ends));
            close(pipe_ends[0]);
            placing.output = pipe_ends[1];
        }
        Terminal terminal = start_on_terminal({folder + "/file.txt"}, placing);
        if (pipe_ends[1] >= 0)
            close(pipe_ends[1]);
        if (placing.output == -1 && f.fault != Fault::hang_up_in_redraw) {
            read_until(terminal, page);
            EXPECT_BYTES(page, terminal.seen) << f.name;
        } else {
            wait_for_raw(terminal);
        }
        switch (f.fault) {
        case Fault::hang_up_in_redraw: flood_with_redraws(terminal); [[fallthrough]];
        case Fault::hang_up_idle:
            close(terminal.master);
            terminal.master = -1;
            break;
        case Fault::stop_and_continue: {
            struct termios raw = settings_of(terminal);
            kill(terminal.pid, SIGTSTP);
            int wstatus = 0;
            ASSERT_EQ(terminal.pid, waitpid(terminal.pid, &wstatus, WUNTRACED)) << f.name;
            EXPECT_TRUE(WIFSTOPPED(wstatus)) << f.name;
            EXPECT_TRUE(same_settings(terminal.initial, settings_of(terminal))) << "while stopped";
            kill(terminal.pid, SIGCONT);
            read_until(terminal, page + redraw);
            EXPECT_BYTES(page + redraw, terminal.seen) << "the page drawn anew after SIGCONT";
            EXPECT_TRUE(same_settings(raw, settings_of(terminal))) << "raw again after SIGCONT";
            type_keys(terminal, "\x03");
            break;
        }
        case Fault::output_closed:
        case Fault::reader_gone: type_keys(terminal, "abc\x18\x04\x03"); break;
        }
        EXPECT_EQ(f.status, wait_for_end(terminal)) << f.name;
        // After a hang-up the terminal is gone: its settings can no longer be read or set.
        if (terminal.master >= 0) {
            EXPECT_TRUE(same_settings(terminal.initial, settings_of(terminal))) << f.name;
        }
        close_terminal(terminal);
        remove_folder(folder);
    }
}

}  // namespace
