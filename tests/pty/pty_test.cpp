// lumo on a real pseudo-terminal: raw keys, no echo, and the settings given back on every way out.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/lib/bytes.h"
#include "tests/lib/cases.h"
#include "tests/lib/run.h"
#include "tests/pty/fixture.h"
#include "tests/pty/pty.h"

namespace {

// Every suite here gives each test a folder of its own.
using BlockingFile = InFolder;
using EndingSignals = InFolder;
using Jobs = InFolder;
using NonBlockingOutput = InFolder;
using StartingConditions = InFolder;
using TerminalFaults = InFolder;
using TerminalSize = InFolder;

// A terminal running lumo on a file of 30 numbered lines, with the first page drawn.
class OnTerminal : public InFolder {
  protected:
    // Starts lumo on a new terminal and waits for the first page.
    void SetUp() override
    {
        InFolder::SetUp();
        write_file(folder + "/file.txt", first.file);
        terminal = start_on_terminal({folder + "/file.txt"});
        read_until(terminal, page);
        ASSERT_BYTES(page, terminal.seen);
    }
    void TearDown() override
    {
        close_terminal(terminal);
        InFolder::TearDown();
    }
    Case first = cases().front();
    std::string page = first_case().page;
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
    EXPECT_TRUE(same_settings(terminal.initial, settings_of(terminal))) << "after Ctrl-C";
}

// What befalls lumo on its terminal once it runs.
enum class Fault { hang_up_idle, hang_up_in_redraw, resized, output_closed, reader_gone };

// Whether the process is inside a write call just now, by /proc; true where that cannot be seen.
bool writing(pid_t pid)
{
    long call = -1;
    std::ifstream("/proc/" + std::to_string(pid) + "/syscall") >> call;
    return call == -1 || call == SYS_write;
}

// Waits until the process waits for a key: a signal that comes now interrupts the wait,
// rather than slipping in just before it; false after the patience without.
bool reading(pid_t pid)
{
    return wait_until([&] { return waits_for_a_key(pid); });
}

// Scrolls down through a long file, far more redraws than the terminal holds unread, and
// waits until lumo is stuck writing one of them.
void flood_with_redraws(Terminal& terminal)
{
    type_keys(terminal, std::string(24 + 2000, '\x18'));
    ASSERT_TRUE(wait_until([&] { return writing(terminal.pid); }))
        << "lumo never waited to write a redraw";
}

TEST_F(TerminalFaults, EndOrGoOnWithTheSettingsGivenBack)
{
    struct {
        const char* name;
        Fault fault;
        int status;
        std::vector<int> blocked{};  // signals lumo inherits as blocked
    } const faults[] = {
        {"hang-up while waiting for a key", Fault::hang_up_idle, 128 + SIGHUP},
        {"hang-up while a redraw is written", Fault::hang_up_in_redraw, 128 + SIGHUP},
        {"SIGWINCH ignored at the start: resized to 100x30, keys, back to 80x25, then Ctrl-C",
         Fault::resized, 0},
        {"SIGWINCH and SIGCONT blocked at the start: resized to 100x30, keys, back to 80x25, "
         "then Ctrl-C",
         Fault::resized,
         0,
         {SIGWINCH, SIGCONT}},
        {"standard output closed, then Ctrl-C", Fault::output_closed, 0},
        {"output's reader gone, then Ctrl-C", Fault::reader_gone, 0},
    };
    Case first = cases().front();
    std::string page = first.output.substr(0, first.output.size() - 4);  // all but the "<03>"
    std::string redraw = page.substr(CUP(0, 0).size() + ED.size());      // show() alone
    for (const auto& f : faults) {
        // These wait until lumo is in a given system call, which /proc tells of an emulated
        // lumo only as the emulator's own call, numbered for the build machine.
        if (UNDER_EMULATOR && (f.fault == Fault::hang_up_in_redraw || f.fault == Fault::resized)) {
            std::cout << "run by an emulator, whose system calls /proc shows: left out: " << f.name
                      << "\n";
            continue;
        }
        // Scrolling that redraws on every key needs more lines than the first page's 30.
        std::string long_file;
        for (int i = 0; i < 3000; i++)
            long_file +=
                "a line long enough to fill a good part of its row: " + std::to_string(i) + "\n";
        write_file(folder + "/file.txt",
                   f.fault == Fault::hang_up_in_redraw ? long_file : first.file);
        Placing placing;
        int pipe_ends[2] = {-1, -1};
        if (f.fault == Fault::output_closed)
            placing.output = -2;
        if (f.fault == Fault::resized &&
            f.blocked.empty())  // it ends nothing: handled all the same
            placing.ignored = {SIGWINCH};
        placing.blocked = f.blocked;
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
        case Fault::resized: {
            // Each resize draws the page anew between keys.
            struct termios raw = settings_of(terminal);
            EXPECT_TRUE(reading(terminal.pid)) << f.name;
            resize_terminal(terminal, 100, 30);
            read_until(terminal, page + redraw);
            type_keys(terminal, "ab");
            read_until(terminal, page + redraw + "ab");
            EXPECT_TRUE(reading(terminal.pid)) << f.name;
            resize_terminal(terminal, 80, 25);
            read_until(terminal, page + redraw + "ab" + redraw);
            EXPECT_BYTES(page + redraw + "ab" + redraw, terminal.seen) << "redrawn on each resize";
            EXPECT_TRUE(same_settings(raw, settings_of(terminal))) << "raw all along";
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
    }
}

// Every signal whose default action ends a process and that lumo can catch, but SIGPIPE,
// which lumo ignores so that a write to a reader gone is dropped. qemu-user has no signal of
// the build machine left for a program's two highest real-time signals: they never reach it.
std::vector<int> ending_signals()
{
    std::vector<int> ending = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                               SIGFPE,  SIGUSR1, SIGSEGV,   SIGUSR2, SIGALRM, SIGTERM, SIGSTKFLT,
                               SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};
    int highest = UNDER_EMULATOR ? SIGRTMAX - 2 : SIGRTMAX;
    if (highest < SIGRTMAX)
        std::cout << "run by an emulator: the signals above " << highest << " are left out\n";
    for (int sig = lumo_sigrtmin(); sig <= highest; sig++)
        ending.push_back(sig);
    return ending;
}

TEST_F(EndingSignals, EachGivesTheSettingsBackAndEndsLumoByItself)
{
    FirstCase first = first_case();
    write_file(folder + "/file.txt", first.file);
    for (int sig : ending_signals()) {
        Terminal terminal = start_on_terminal({folder + "/file.txt"});
        read_until(terminal, first.page);
        EXPECT_BYTES(first.page, terminal.seen) << strsignal(sig);
        kill(terminal.pid, sig);
        EXPECT_EQ(128 + sig, wait_for_end(terminal)) << strsignal(sig);
        EXPECT_TRUE(same_settings(terminal.initial, settings_of(terminal))) << strsignal(sig);
        close_terminal(terminal);
    }
}

// What lumo finds at its start: signals ignored, odd descriptors, a terminal that is not its
// own. Each case sends the signals once the page is drawn, then types the keys; the output,
// the status and the settings at the end are compared whole.
TEST_F(StartingConditions, AreRespectedAndAFailedKeyReadIsNoSuccess)
{
    FirstCase first = first_case();
    Placing nohup, background_job, nonblocking, write_only, background_no_stop, no_session_terminal,
        other_session;
    // A terminal that is not lumo's controlling one is some other session's, whose shell may
    // read it: where the program that started lumo does not hold it, lumo leaves it alone.
    no_session_terminal.controlling = false;
    other_session.session_leader = false;
    nohup.ignored = {SIGHUP};
    background_job.ignored = {SIGINT, SIGQUIT};
    nonblocking.nonblocking = true;
    write_only.input = -2;
    background_no_stop.job = background_no_stop.background = true;
    background_no_stop.ignored = {SIGTTIN, SIGTTOU};
    struct {
        const char* name;
        Placing placing;
        std::vector<int> sent;
        std::string keys, output;
        int status;
    } const starts[] = {
        {"SIGHUP ignored, as under nohup", nohup, {SIGHUP}, "x\x03", first.page + "x<03>", 0},
        {"SIGINT and SIGQUIT ignored, as in a background job without job control",
         background_job,
         {SIGINT, SIGQUIT},
         "x\x03",
         first.page + "x<03>",
         0},
        {"the terminal left non-blocking: keys are waited for",
         nonblocking,
         {},
         "ab\x03",
         first.page + "ab<03>",
         0},
        {"standard input write-only: the key read fails (EBADF), status 1",
         write_only,
         {},
         "",
         first.page,
         1},
        {"in the background, SIGTTIN and SIGTTOU ignored: the terminal is not taken, the key "
         "read fails "
         "(EIO), status 1",
         background_no_stop,
         {},
         "",
         through_onlcr(first.page),
         1},
        {"no controlling terminal (setsid), keys from a terminal that nothing holds for lumo: "
         "status 1 at once, nothing drawn",
         no_session_terminal,
         {},
         "",
         "",
         1},
        {"a process group of another session's, keys from a terminal that nothing holds for "
         "lumo: status 1 at once, nothing drawn, no wait for its foreground",
         other_session,
         {},
         "",
         "",
         1},
    };
    write_file(folder + "/file.txt", first.file);
    for (const auto& s : starts) {
        Terminal terminal = start_on_terminal({folder + "/file.txt"}, s.placing);
        read_until(terminal, s.keys.empty() ? s.output : first.page);
        for (int sig : s.sent)
            kill(terminal.pid, sig);
        if (!s.keys.empty())
            type_keys(terminal, s.keys);
        EXPECT_EQ(s.status, wait_for_end(terminal)) << s.name;
        EXPECT_BYTES(s.output, terminal.seen) << s.name;
        EXPECT_TRUE(same_settings(terminal.initial, settings_of(terminal))) << s.name;
        close_terminal(terminal);
    }
}

// The size of the terminal lumo writes to, as it finds it at the start. Below 80x25 it says so
// and ends with status 1 before it opens the file (a FIFO without a writer, whose open would
// wait) and without changing the terminal: the message passes through the terminal's own
// output processing. 80x25 and more, or a size that tells nothing, give the page; so does a
// small terminal that lumo only reads keys from.
TEST_F(TerminalSize, BelowEightyByTwentyFiveIsRefusedBeforeTheFileOrTheTerminalIsTouched)
{
    FirstCase first = first_case();
    std::string file = folder + "/file.txt", fifo = folder + "/fifo", out = folder + "/out";
    write_file(file, first.file);
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    struct {
        const char* name;
        unsigned short columns, rows;
        bool fits;
        bool output_to_file = false;
    } const sizes[] = {
        {"80x24", 80, 24, false},         {"79x25", 79, 25, false},
        {"60x20", 60, 20, false},         {"80x25", 80, 25, true},
        {"81x26", 81, 26, true},          {"132x43", 132, 43, true},
        {"0x0: no size", 0, 0, true},     {"0 columns: no size", 0, 25, true},
        {"0 rows: no size", 80, 0, true}, {"60x20, the output to a file", 60, 20, true, true},
    };
    for (const auto& s : sizes) {
        Placing placing;
        placing.columns = s.columns;
        placing.rows = s.rows;
        int output = -1;
        if (s.output_to_file) {
            output = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ASSERT_LE(0, output);
            placing.output = output;
        }
        Terminal terminal = start_on_terminal({s.fits ? file : fifo}, placing);
        if (output >= 0)
            close(output);
        std::string expected = through_onlcr(TOO_SMALL);
        if (s.fits) {
            expected = first.page + "<03>";
            if (s.output_to_file)
                EXPECT_TRUE(wait_for_raw(terminal)) << s.name;
            else
                read_until(terminal, first.page);
            type_keys(terminal, "\x03");
        }
        EXPECT_EQ(s.fits ? 0 : 1, wait_for_end(terminal)) << s.name;
        EXPECT_BYTES(expected, s.output_to_file ? read_file(out) : terminal.seen) << s.name;
        if (s.output_to_file) {
            EXPECT_BYTES("", terminal.seen) << s.name;
        }
        EXPECT_TRUE(same_settings(terminal.initial, settings_of(terminal))) << s.name;
        close_terminal(terminal);
    }
}

// The page of a long file from line first, as show() draws it, the cursor then at row.
std::string page_from(const std::vector<std::string>& lines, size_t first, int row)
{
    std::string bytes = CUP(0, 0);
    for (size_t r = 0; r < 25; r++)
        bytes += (r ? NL : "") + EL + lines[first + r].substr(0, 80);
    return bytes + CUP(row, 0);
}

// Whether the process waits in poll just now, by /proc.
bool polling(pid_t pid)
{
    long call = -1;
    std::ifstream("/proc/" + std::to_string(pid) + "/syscall") >> call;
    return call == SYS_poll || call == SYS_ppoll;
}

TEST_F(NonBlockingOutput, LosesNoByteToAReaderThatLagsBehind)
{
    std::vector<std::string> lines;
    lines.reserve(200);
    for (int i = 0; i < 200; i++)
        lines.push_back("a line long enough to fill a good part of its row: " + std::to_string(i));
    write_file(folder + "/file.txt", file_of(lines));
    int out[2];
    ASSERT_EQ(0, pipe(out));
    fcntl(out[1], F_SETFL, O_NONBLOCK);  // set by a parent, shared with lumo
    Placing placing;
    placing.output = out[1];
    Terminal terminal = start_on_terminal({folder + "/file.txt"}, placing);
    close(out[1]);
    ASSERT_TRUE(wait_for_raw(terminal));
    // 100 redraws, far more than the pipe holds; nothing is read until lumo waits or ends.
    std::string expected = CUP(0, 0) + ED + page_from(lines, 0, 0) + repeat(24, CUD);
    for (size_t scry = 1; scry <= 100; scry++)
        expected += page_from(lines, scry, 24);
    expected += "<03>";
    type_keys(terminal, std::string(24 + 100, '\x18') + "\x03");
    int wstatus = 0;
    bool ended = false;
    wait_until([&] {
        ended = ended || waitpid(terminal.pid, &wstatus, WNOHANG) == terminal.pid;
        return ended || polling(terminal.pid);
    });
    std::string got;
    char bytes[4096];
    for (ssize_t n; (n = read(out[0], bytes, sizeof bytes)) > 0;)
        got.append(bytes, static_cast<size_t>(n));
    close(out[0]);
    if (!ended)
        waitpid(terminal.pid, &wstatus, 0);
    EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0);
    EXPECT_EQ(expected.size(), got.size());
    EXPECT_BYTES(expected, got);
    EXPECT_TRUE(same_settings(terminal.initial, settings_of(terminal)));
    close_terminal(terminal);
}

// A file that keeps lumo waiting while it loads: a FIFO without a writer, or with one that
// stalls part way.
enum class Loading { no_writer, stalls };

TEST_F(BlockingFile, LeavesTheUserAWayOutAndKeepsWhatWasTyped)
{
    FirstCase first = first_case();
    std::string half = first.file.substr(0, first.file.size() / 2);
    Placing leader, job;
    job.job = true;
    struct {
        const char* name;
        Loading loading;
        int status;           // lumo's status in the end
        std::string written;  // what the writer writes at first, before it stalls
        Placing placing;
        std::string shown;                  // what lumo shows while it waits on the file
        std::string keys;                   // typed while lumo waits on the file; Ctrl-Z stops it
        std::string output;                 // everything lumo wrote in the end
        bool loaded_in_background = false;  // after Ctrl-Z, bg; the rest of the file comes then
    } const loads[] = {
        {"no writer: Ctrl-C ends lumo by SIGINT", Loading::no_writer, 128 + SIGINT, "", leader, "",
         "\x03", ""},
        {"no writer: Ctrl-\\ ends lumo by SIGQUIT", Loading::no_writer, 128 + SIGQUIT, "", leader,
         "", "\x1C", ""},
        {"the writer stalls: the message due so far is out; Ctrl-C", Loading::stalls, 128 + SIGINT,
         std::string(130, 'a'), leader, SPLIT, "\x03", SPLIT},
        {"the writer stalls: Ctrl-Z stops lumo, which goes on after fg", Loading::stalls, 0, half,
         job, "", "\x1A", first.page + "<03>"},
        {"the writer stalls: keys typed meanwhile are kept", Loading::stalls, 0, half, leader, "",
         "ab", first.page + "ab<03>"},
        {"the writer stalls: Ctrl-Z, bg, the rest comes; lumo waits stopped for fg to draw",
         Loading::stalls, 0, half, job, "", "\x1A", first.page + "<03>", true},
    };
    for (const auto& l : loads) {
        std::string fifo = folder + "/fifo" + std::to_string(&l - loads);
        ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
        int writer = -1;
        if (l.loading == Loading::stalls) {
            writer = open(fifo.c_str(), O_RDWR);  // a writer from the start, so open goes on
            ASSERT_EQ(static_cast<ssize_t>(l.written.size()),
                      write(writer, l.written.data(), l.written.size()));
        }
        Terminal terminal = start_on_terminal({fifo}, l.placing);
        EXPECT_TRUE(wait_for_change(terminal, terminal.initial)) << l.name;
        // lumo takes the terminal before it opens the file; a writer that finished and closed
        // before that open would leave lumo waiting for another.
        if (writer >= 0) {
            EXPECT_TRUE(wait_until([&] { return holds_open(terminal.pid, fifo); })) << l.name;
        }
        if (!l.shown.empty()) {
            EXPECT_TRUE(read_until(terminal, l.shown)) << l.name << ": not shown while waiting";
        }
        type_keys(terminal, l.keys);
        if (l.keys == "\x1A") {
            EXPECT_TRUE(stopped(terminal)) << l.name;
            EXPECT_TRUE(same_settings(terminal.initial, settings_of(terminal)))
                << l.name << ": while stopped";
            continue_job(terminal, !l.loaded_in_background);
        }
        if (writer >= 0 && l.status == 0) {
            std::string rest = first.file.substr(l.written.size());
            EXPECT_EQ(static_cast<ssize_t>(rest.size()), write(writer, rest.data(), rest.size()));
            close(writer);
            writer = -1;
            if (l.loaded_in_background) {
                EXPECT_TRUE(stopped(terminal)) << l.name << ": not stopped in the background";
                EXPECT_BYTES("", terminal.seen) << l.name << ": drawn in the background";
                EXPECT_TRUE(same_settings(terminal.initial, settings_of(terminal)))
                    << l.name << ": taken in the background";
                continue_job(terminal, true);
            }
            read_until(terminal, l.output.substr(0, l.output.size() - 4));  // all but "<03>"
            type_keys(terminal, "\x03");
        }
        EXPECT_EQ(l.status, wait_for_end(terminal)) << l.name;
        EXPECT_BYTES(l.output, terminal.seen) << l.name;
        EXPECT_TRUE(same_settings(terminal.initial, settings_of(terminal))) << l.name;
        if (writer >= 0)
            close(writer);
        close_terminal(terminal);
    }
}

// Keys typed while the file loads, a signal character among them: one whose signal cannot act
// (ignored or blocked when lumo started, as under sh -c 'trap "" INT QUIT TSTP; exec lumo
// FILE', or a Ctrl-Z where lumo leads its session, as under script -c) is a key like the keys
// around it, and none is thrown away; one whose signal acts still acts. The writer stalls half
// way until the keys are typed.
TEST_F(BlockingFile, ASignalCharacterThatCannotActIsKeptAsAKey)
{
    FirstCase first = first_case();
    std::string half = first.file.substr(0, first.file.size() / 2);
    Placing ignoring, blocking, leader, ignoring_int;
    ignoring.ignored = {SIGINT, SIGQUIT, SIGTSTP};
    blocking.blocked = {SIGINT};
    ignoring_int.ignored = {SIGINT};
    struct {
        const char* name;
        Placing placing;
        std::string keys;    // typed while the file loads
        std::string after;   // typed once lumo has shown the page and those keys
        std::string output;  // everything lumo wrote in the end
        int status;
    } const loads[] = {
        {"SIGINT, SIGQUIT and SIGTSTP ignored: Ctrl-C", ignoring,
         "abc\x03"
         "def",
         "", first.page + "abc<03>", 0},
        {"SIGINT, SIGQUIT and SIGTSTP ignored: Ctrl-\\", ignoring,
         "abc\x1C"
         "def",
         "\x03", first.page + "abc<1C>def<03>", 0},
        {"SIGINT, SIGQUIT and SIGTSTP ignored: Ctrl-Z", ignoring,
         "abc\x1A"
         "def",
         "\x03", first.page + "abc<1A>def<03>", 0},
        {"SIGINT blocked: Ctrl-C", blocking,
         "abc\x03"
         "def",
         "", first.page + "abc<03>", 0},
        {"lumo leads its session, which the system stops for no Ctrl-Z", leader,
         "abc\x1A"
         "def",
         "\x03", first.page + "abc<1A>def<03>", 0},
        {"SIGINT ignored, SIGQUIT not: Ctrl-C is a key, Ctrl-\\ ends lumo by SIGQUIT", ignoring_int,
         "abc\x03\x1C", "", "", 128 + SIGQUIT},
    };
    for (const auto& l : loads) {
        std::string fifo = folder + "/fifo" + std::to_string(&l - loads);
        ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
        int writer = open(fifo.c_str(), O_RDWR);  // a writer from the start, so open goes on
        ASSERT_EQ(static_cast<ssize_t>(half.size()), write(writer, half.data(), half.size()));
        Terminal terminal = start_on_terminal({fifo}, l.placing);
        EXPECT_TRUE(wait_for_change(terminal, terminal.initial)) << l.name;
        type_keys(terminal, l.keys);
        if (l.status == 0) {
            // The keys taken in while the terminal is in the loading mode, before the rest; and
            // lumo, which takes the terminal before it opens the file, holding the FIFO open, or
            // the writer closed first would leave it waiting for another.
            EXPECT_TRUE(wait_until([&] { return keys_waiting(terminal) > 0; })) << l.name;
            EXPECT_TRUE(wait_until([&] { return holds_open(terminal.pid, fifo); })) << l.name;
            std::string rest = first.file.substr(half.size());
            EXPECT_EQ(static_cast<ssize_t>(rest.size()), write(writer, rest.data(), rest.size()));
            close(writer);
            writer = -1;
        }
        if (!l.after.empty()) {
            read_until(terminal, l.output.substr(0, l.output.size() - 4));  // all but "<03>"
            type_keys(terminal, l.after);
        }
        EXPECT_EQ(l.status, wait_for_end(terminal)) << l.name;
        EXPECT_BYTES(l.output, terminal.seen) << l.name;
        EXPECT_TRUE(same_settings(terminal.initial, settings_of(terminal))) << l.name;
        if (writer >= 0)
            close(writer);
        close_terminal(terminal);
    }
}

// What a shell with job control does with lumo, its job.
enum class JobEvent {
    started_in_background,
    started_in_background_bg_fg,
    stop_fg,
    stop_bg_fg,
    sigstop_fg,
    piped_keys_stop_fg
};

TEST_F(Jobs, TheTerminalIsTakenOnlyInTheForegroundAndThePageDrawnAnew)
{
    FirstCase first = first_case();
    // A line editor at its prompt: keys one by one, unechoed, Enter as typed.
    struct termios line_editor = new_terminal_settings();
    line_editor.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    line_editor.c_iflag &= ~static_cast<tcflag_t>(ICRNL);
    Placing in_background, in_foreground, with_editor, piped, continue_ignored, input_stop_ignored,
        asking_blocked;
    in_background.job = in_background.background = true;
    in_background.prompt = &line_editor;
    continue_ignored = in_background;
    continue_ignored.ignored = {SIGCONT};
    input_stop_ignored = in_background;
    input_stop_ignored.ignored = {SIGTTIN};
    Placing output_stop_ignored = in_background;
    output_stop_ignored.ignored = {SIGTTOU};
    in_foreground.job = true;
    asking_blocked = in_foreground;
    asking_blocked.blocked = {SIGCONT, SIGWINCH};
    with_editor.job = true;
    with_editor.prompt = &line_editor;
    piped = in_foreground;
    struct {
        const char* name;
        JobEvent event;
        int status;
        Placing placing;
        std::string output;
    } const jobs[] = {
        {"started in the background, then fg", JobEvent::started_in_background, 0, in_background,
         first.page + "<03>"},
        {"SIGCONT ignored at the start, started in the background, then bg, then fg",
         JobEvent::started_in_background_bg_fg, 0, continue_ignored, first.page + "<03>"},
        {"SIGTTIN ignored at the start, started in the background: stopped all the same, then "
         "fg",
         JobEvent::started_in_background, 0, input_stop_ignored, first.page + "<03>"},
        {"SIGTTOU ignored at the start, started in the background: stopped as a read would be, "
         "then fg",
         JobEvent::started_in_background, 0, output_stop_ignored, first.page + "<03>"},
        {"SIGCONT and SIGWINCH blocked at the start: SIGTSTP, then fg", JobEvent::stop_fg, 0,
         asking_blocked, first.page + first.redraw + "<03>"},
        {"SIGTSTP, then fg", JobEvent::stop_fg, 0, in_foreground,
         first.page + first.redraw + "<03>"},
        {"SIGTSTP, then bg, a stop on reading, then fg", JobEvent::stop_bg_fg, 0, in_foreground,
         first.page + first.redraw + "<03>"},
        {"SIGSTOP, the shell's line editor, then fg", JobEvent::sigstop_fg, 0, with_editor,
         first.page + first.redraw + "<03>"},
        // The terminal untaken: its own output processing adds a carriage return to each.
        {"keys from a pipe, the output on the terminal: SIGTSTP, then fg",
         JobEvent::piped_keys_stop_fg, 0, piped, through_onlcr(first.page + first.redraw)},
    };
    write_file(folder + "/file.txt", first.file);
    for (const auto& j : jobs) {
        Placing placing = j.placing;
        int keys[2] = {-1, -1};
        if (j.event == JobEvent::piped_keys_stop_fg) {
            ASSERT_EQ(0, pipe(keys));
            placing.input = keys[0];
        }
        Terminal terminal = start_on_terminal({folder + "/file.txt"}, placing);
        if (keys[0] >= 0)
            close(keys[0]);
        struct termios raw = {};
        switch (j.event) {
        case JobEvent::started_in_background:
        case JobEvent::started_in_background_bg_fg:
            EXPECT_TRUE(stopped(terminal)) << j.name << ": not stopped in the background";
            if (j.event == JobEvent::started_in_background_bg_fg) {
                continue_job(terminal, false);
                EXPECT_TRUE(stopped(terminal)) << j.name << ": not stopped again after bg";
                EXPECT_TRUE(same_settings(line_editor, settings_of(terminal)))
                    << j.name << ": taken in the background";
            }
            continue_job(terminal, true);
            read_until(terminal, first.page);
            break;
        case JobEvent::stop_fg:
        case JobEvent::stop_bg_fg:
        case JobEvent::sigstop_fg:
        case JobEvent::piped_keys_stop_fg:
            read_until(terminal, keys[1] >= 0 ? through_onlcr(first.page) : first.page);
            if (j.event != JobEvent::piped_keys_stop_fg) {
                EXPECT_TRUE(wait_for_raw(terminal)) << j.name;
            }
            raw = settings_of(terminal);
            kill(terminal.pid, j.event == JobEvent::sigstop_fg ? SIGSTOP : SIGTSTP);
            EXPECT_TRUE(stopped(terminal)) << j.name;
            if (j.event != JobEvent::sigstop_fg) {
                EXPECT_TRUE(same_settings(terminal.initial, settings_of(terminal)))
                    << j.name << ": while stopped";
            }
            if (j.event == JobEvent::stop_bg_fg) {
                continue_job(terminal, false);
                EXPECT_TRUE(stopped(terminal)) << j.name << ": reading in the background";
                EXPECT_TRUE(same_settings(terminal.initial, settings_of(terminal)))
                    << j.name << ": taken in the background";
            }
            continue_job(terminal, true);
            read_until(terminal, j.output.substr(0, j.output.size() - (keys[1] >= 0 ? 0 : 4)));
            if (j.event != JobEvent::piped_keys_stop_fg) {
                EXPECT_TRUE(same_settings(raw, settings_of(terminal))) << j.name << ": not raw";
            }
            break;
        }
        if (keys[1] >= 0)
            close(keys[1]);
        else
            type_keys(terminal, "\x03");
        EXPECT_EQ(j.status, wait_for_end(terminal)) << j.name;
        EXPECT_BYTES(j.output, terminal.seen) << j.name;
        EXPECT_TRUE(same_settings(terminal.initial, settings_of(terminal))) << j.name;
        close_terminal(terminal);
    }
}

// lumo called wrongly as a job in the background: the usage line comes at once, not after an
// fg, to the terminal (through its own output processing, as lumo never took it) or to a file.
TEST_F(Jobs, AWrongCallInTheBackgroundWritesTheUsageAtOnce)
{
    std::string out = folder + "/out";
    for (bool to_file : {false, true}) {
        Placing placing;
        placing.job = placing.background = true;
        int output = -1;
        if (to_file) {
            output = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ASSERT_LE(0, output);
            placing.output = output;
        }
        Terminal terminal = start_on_terminal({"a", "b"}, placing);
        if (output >= 0)
            close(output);
        const char* name = to_file ? "the output to a file" : "the output to the terminal";
        EXPECT_EQ(1, wait_for_end(terminal)) << name;
        EXPECT_BYTES(to_file ? USAGE : through_onlcr(USAGE),
                     to_file ? read_file(out) : terminal.seen)
            << name;
        EXPECT_TRUE(same_settings(terminal.initial, settings_of(terminal))) << name;
        close_terminal(terminal);
    }
}

}  // namespace
