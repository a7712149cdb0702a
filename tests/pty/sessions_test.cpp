// lumo on a terminal that is not its controlling one: started in a session of its own by
// su -c or setsid, run as a job of a shell with job control that leads the terminal's session.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <iostream>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/lib/bytes.h"
#include "tests/lib/run.h"
#include "tests/pty/fixture.h"
#include "tests/pty/pty.h"

namespace {

// A folder of the test's own, and the test a subreaper: a lumo whose parent is gone becomes
// the test's child, whose end it can wait for.
class OtherSession : public InFolder {
  protected:
    void SetUp() override
    {
        InFolder::SetUp();
        if (UNDER_EMULATOR)  // qemu-user carries no PR_SET_CHILD_SUBREAPER, nor lumo's parent-death
                             // signal
            GTEST_SKIP() << "run by an emulator, which cannot make the test a subreaper";
        ASSERT_EQ(0, prctl(PR_SET_CHILD_SUBREAPER, 1));
    }
};

// Whether the process is gone, reaped too.
bool gone(pid_t pid)
{
    return kill(pid, 0) != 0 && errno == ESRCH;
}

// su -c and setsid -w wait for lumo while the shell waits for them: the terminal is lumo's, raw,
// every key lumo's; Ctrl-C ends lumo with status 0, which the program that waited passes on,
// and the settings are given back.
TEST_F(OtherSession, WhereTheProgramThatStartedLumoWaitsTheTerminalIsLumos)
{
    FirstCase first = first_case();
    std::string file = folder + "/file.txt";
    write_file(file, first.file);
    // su's user runs a copy: it need not reach the build (root's home, say).
    const std::string built = lumo_path();
    const std::string copy = copy_anyone_may_run(built, folder);
    struct {
        const char* name;
        std::vector<std::string> wrapper;
        bool as_root;  // su runs lumo as nobody only when root asks, without a password
    } const starters[] = {
        {"setsid -w", {"setsid", "-w"}, false},
        {"su -c, whose shell runs lumo as its child",
         {"su", "-s", "/bin/sh", "nobody", "-c", "\"$0\" \"$1\"; exit $?"},
         true},
    };
    for (const auto& s : starters) {
        if (s.as_root && geteuid() != 0) {
            std::cout << s.name << " left out: only root runs su without a password\n";
            continue;
        }
        setenv("LUMO", s.as_root ? copy.c_str() : built.c_str(), 1);
        Placing placing;
        placing.job = true;
        placing.wrapper = s.wrapper;
        Terminal terminal = start_on_terminal({file}, placing);
        pid_t lumo = lumo_started_by(terminal.pid);
        EXPECT_TRUE(read_until(terminal, first.page)) << s.name;
        EXPECT_TRUE(wait_for_raw(terminal)) << s.name;
        type_keys(terminal, "\x18x\x03");
        EXPECT_EQ(0, wait_for_end(terminal)) << s.name;
        EXPECT_BYTES(first.page + CUD + "x<03>", terminal.seen) << s.name;
        EXPECT_TRUE(lumo > 0 && gone(lumo)) << s.name << ": lumo left behind";
        EXPECT_TRUE(same_settings(terminal.initial, settings_of(terminal))) << s.name;
        close_terminal(terminal);
    }
    setenv("LUMO", built.c_str(), 1);
}

// setsid without -w returns at once and the shell takes its prompt back: lumo, held by the
// shim until then, ends with status 1, the terminal neither set nor drawn on nor read. The
// keys typed meanwhile stay for the shell.
TEST_F(OtherSession, WhereNothingWaitsForLumoTheTerminalIsLeftAlone)
{
    if (!lumo_takes_a_shim())
        GTEST_SKIP() << "lumo is linked statically: no shim can hold it until setsid is gone";
    FirstCase first = first_case();
    write_file(folder + "/file.txt", first.file);
    Placing placing;
    placing.job = true;
    placing.wrapper = {"setsid"};
    Shim shim;
    add_shim(placing, Hold::first_look, shim);
    Terminal terminal = start_on_terminal({folder + "/file.txt"}, placing);
    pid_t lumo = lumo_started_by(terminal.pid);
    EXPECT_TRUE(held(terminal, shim));
    EXPECT_EQ(0, wait_for_end(terminal)) << "setsid did not return at once";
    type_keys(terminal, "ls\r");
    EXPECT_TRUE(read_until(terminal, "ls\r\n")) << "the terminal's own echo";
    let_go(shim);
    EXPECT_EQ(1, wait_for_end_of(terminal, lumo));
    EXPECT_BYTES("ls\r\n", terminal.seen);
    EXPECT_BYTES("ls\n", left_unread(terminal));
    EXPECT_TRUE(same_settings(terminal.initial, settings_of(terminal)));
    close_shim(shim);
    close_terminal(terminal);
}

// A Ctrl-C while the file loads (a FIFO without a writer) ends setsid -w, which waited: lumo
// follows it by SIGHUP, drawing nothing, and gives the terminal back.
TEST_F(OtherSession, WhenTheProgramThatWaitedEndsLumoEndsToo)
{
    std::string fifo = folder + "/fifo";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    Placing placing;
    placing.job = true;
    placing.wrapper = {"setsid", "-w"};
    Terminal terminal = start_on_terminal({fifo}, placing);
    pid_t lumo = lumo_started_by(terminal.pid);
    EXPECT_TRUE(wait_for_change(terminal, terminal.initial)) << "not taken for the load";
    type_keys(terminal, "\x03");
    EXPECT_EQ(128 + SIGINT, wait_for_end(terminal)) << "setsid -w did not end by Ctrl-C";
    EXPECT_EQ(128 + SIGHUP, wait_for_end_of(terminal, lumo)) << "lumo left behind";
    EXPECT_BYTES("", terminal.seen);
    EXPECT_TRUE(same_settings(terminal.initial, settings_of(terminal)));
    close_terminal(terminal);
}

}  // namespace
