// The races of lumo on a pseudo-terminal: each gap held open on purpose by the shim preloaded
// into lumo (tests/pty/shim.cpp), or a signal sent at each moment where it could do harm.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <iostream>
#include <sys/wait.h>

#include "tests/lib/bytes.h"
#include "tests/lib/run.h"
#include "tests/pty/fixture.h"
#include "tests/pty/pty.h"

namespace {

// Every suite here gives each test a folder of its own.
using Races = InFolder;
using Stops = InFolder;

// A signal that asks for the page anew, sent just before lumo first waits for a key (held
// there by the shim): the page comes at once, not at the next key.
TEST_F(Races, ASignalJustBeforeTheWaitForAKeyDrawsThePage)
{
    if (!lumo_takes_a_shim())
        GTEST_SKIP() << NO_SHIM;
    FirstCase first = first_case();
    write_file(folder + "/file.txt", first.file);
    for (int sig : {SIGWINCH, SIGCONT}) {
        Placing placing;
        Shim shim;
        add_shim(placing, Hold::first_key_wait, shim);
        Terminal terminal = start_on_terminal({folder + "/file.txt"}, placing);
        EXPECT_TRUE(held(terminal, shim)) << strsignal(sig);
        if (sig == SIGWINCH)
            resize_terminal(terminal, 80, 26);
        else
            kill(terminal.pid, sig);
        // The signal has come: handled, or blocked until lumo waits.
        EXPECT_TRUE(wait_until([&] {
            return !signal_pending(terminal.pid, sig) || signal_blocked(terminal.pid, sig);
        })) << strsignal(sig);
        let_go(shim);
        EXPECT_TRUE(read_until(terminal, first.page + first.redraw)) << strsignal(sig);
        type_keys(terminal, "\x03");
        EXPECT_EQ(0, wait_for_end(terminal)) << strsignal(sig);
        EXPECT_BYTES(first.page + first.redraw + "<03>", terminal.seen) << strsignal(sig);
        close_shim(shim);
        close_terminal(terminal);
    }
}

// Started in the background, lumo is brought to the foreground just after it found itself in
// the background (held there by the shim): it goes on in the foreground, not stopped there.
TEST_F(Races, AnFgJustAfterLumoFoundItselfInTheBackgroundLeavesItRunning)
{
    if (!lumo_takes_a_shim())
        GTEST_SKIP() << NO_SHIM;
    FirstCase first = first_case();
    write_file(folder + "/file.txt", first.file);
    Placing placing;
    placing.job = placing.background = true;
    Shim shim;
    add_shim(placing, Hold::found_background, shim);
    Terminal terminal = start_on_terminal({folder + "/file.txt"}, placing);
    EXPECT_TRUE(held(terminal, shim));
    continue_job(terminal, true);
    // The shell has handed lumo the terminal and sent SIGCONT: lumo handles it where it is held.
    EXPECT_TRUE(wait_until([&] { return !signal_pending(terminal.pid, SIGCONT); }));
    let_go(shim);
    EXPECT_TRUE(read_until(terminal, first.page)) << "no page: stopped in the foreground";
    type_keys(terminal, "\x03");
    EXPECT_EQ(0, wait_for_end(terminal));
    EXPECT_BYTES(first.page + "<03>", terminal.seen);
    EXPECT_TRUE(same_settings(terminal.initial, settings_of(terminal)));
    close_shim(shim);
    close_terminal(terminal);
}

// lumo leads its own session, as under xterm -e or script -c: its process group is orphaned,
// and the system stops it for no SIGTSTP. The terminal stays lumo's all along: its settings
// change only to take it (loading, keys) and to give it back at the end, as the shim reports,
// and a Ctrl-C after the SIGTSTP is a key.
TEST_F(Stops, ASigtstpTheSystemWillNotCarryOutLeavesTheTerminalRaw)
{
    if (!lumo_takes_a_shim())
        GTEST_SKIP() << NO_SHIM;
    FirstCase first = first_case();
    write_file(folder + "/file.txt", first.file);
    Placing placing;
    Shim shim;
    add_shim(placing, Hold::settings, shim);
    Terminal terminal = start_on_terminal({folder + "/file.txt"}, placing);
    EXPECT_TRUE(read_until(terminal, first.page));
    EXPECT_TRUE(wait_for_raw(terminal));
    kill(terminal.pid, SIGTSTP);
    EXPECT_TRUE(wait_until(
        [&] { return !signal_pending(terminal.pid, SIGTSTP) && waits_for_a_key(terminal.pid); }));
    type_keys(terminal, "\x03");
    EXPECT_EQ(0, wait_for_end(terminal));
    EXPECT_BYTES(first.page + "<03>", terminal.seen);
    EXPECT_EQ("lkc", close_shim(shim)) << "l: loading, k: keys, c: given back";
    EXPECT_TRUE(same_settings(terminal.initial, settings_of(terminal)));
    close_terminal(terminal);
}

// When a signal of the race comes: while the shim holds lumo just before or just after one of
// its changes of the terminal's settings (taken for the load, set for the keys, given back at
// the end), or as soon as the test sees an event from outside. No moment is aimed at by the
// clock.
enum class Aim {
    at_once,         // as soon as lumo is started, before it has set anything up
    before_setting,  // held just before the nth tcsetattr
    after_setting,   // held just after it
    taken_seen,      // the terminal's settings seen changed for the first time
    page_seen,       // the first page seen whole
    end_seen         // "<03>" seen after the Ctrl-C that ends lumo
};

// Whether the aim comes after the Ctrl-C: lumo's last tcsetattr gives the terminal back.
bool at_the_end(Aim aim, int nth)
{
    return aim == Aim::end_seen ||
           ((aim == Aim::before_setting || aim == Aim::after_setting) && nth == 3);
}

// One run of the race: sig sent at the aim, and lumo seen through to its end, by the signal or
// as it would have ended. The settings must be given back at the end and during a stop, and be
// lumo's raw ones again once it is continued; a stop at the end comes only after "<03>" was
// shown, so that the Ctrl-C typed has reached lumo.
void race(const std::string& file, const FirstCase& first, int sig, Aim aim, int nth,
          const struct termios& raw, const std::string& name)
{
    Placing placing;
    placing.job = sig == SIGTSTP;  // where a stop really stops
    Shim shim;
    bool held_run = aim == Aim::before_setting || aim == Aim::after_setting;
    if (held_run)
        add_shim(placing, aim == Aim::before_setting ? Hold::before_setting : Hold::after_setting,
                 shim, nth);
    Terminal terminal = start_on_terminal({file}, placing);
    bool end = at_the_end(aim, nth);
    if (end) {
        EXPECT_TRUE(read_until(terminal, first.page)) << name;
        EXPECT_TRUE(wait_for_raw(terminal)) << name;
        type_keys(terminal, "\x03");
    }
    switch (aim) {
    case Aim::at_once: break;
    case Aim::before_setting:
    case Aim::after_setting: EXPECT_TRUE(held(terminal, shim)) << name; break;
    case Aim::taken_seen: EXPECT_TRUE(wait_for_change(terminal, terminal.initial)) << name; break;
    case Aim::page_seen: EXPECT_TRUE(read_until(terminal, first.page)) << name; break;
    case Aim::end_seen: break;
    }
    if (end) {
        // lumo wrote "<03>" before it gives the terminal back, but the shim may report the hold
        // before the test has read that far.
        read_until(terminal, first.page + "<03>");
        EXPECT_BYTES(first.page + "<03>", terminal.seen) << name << ": no <03> before the signal";
    }
    kill(terminal.pid, sig);
    if (held_run)
        let_go(shim);
    if (sig == SIGTSTP) {
        int wstatus = next_report(terminal);
        bool was_stopped = wstatus != -1 && WIFSTOPPED(wstatus);
        int status = wstatus == -1 || was_stopped ? -1 : status_of(wstatus);
        if (was_stopped) {
            EXPECT_TRUE(same_settings(terminal.initial, settings_of(terminal)))
                << name << ": raw while stopped";
            continue_job(terminal, true);
            if (!end) {
                EXPECT_TRUE(wait_for_raw(terminal)) << name;
                EXPECT_TRUE(same_settings(raw, settings_of(terminal)))
                    << name << ": not raw again after SIGCONT";
                type_keys(terminal, "\x03");
            }
            status = wait_for_end(terminal);
        }
        EXPECT_EQ(0, status) << name;
    } else {
        int status = wait_for_end(terminal);
        EXPECT_TRUE(status == 128 + sig || (end && status == 0)) << name << ": status " << status;
    }
    EXPECT_TRUE(same_settings(terminal.initial, settings_of(terminal)))
        << name << ": raw at the end";
    if (held_run)
        close_shim(shim);
    close_terminal(terminal);
}

TEST_F(Races, NoSignalAtStartUpOrAtTheEndLeavesTheTerminalRaw)
{
    // Each signal at each moment where it could do harm: at once after the start, held by the
    // shim just before and just after each change of the settings (where lumo takes no shim,
    // these are skipped), and as soon as the terminal is seen taken, the page seen, the "<03>"
    // seen. The verdict
    // rests on the settings and the status alone.
    FirstCase first = first_case();
    std::string file = folder + "/file.txt";
    write_file(file, first.file);
    // lumo's raw settings, from a run left alone.
    Terminal undisturbed = start_on_terminal({file});
    ASSERT_TRUE(read_until(undisturbed, first.page));
    ASSERT_TRUE(wait_for_raw(undisturbed));
    const struct termios raw = settings_of(undisturbed);
    type_keys(undisturbed, "\x03");
    ASSERT_EQ(0, wait_for_end(undisturbed));
    close_terminal(undisturbed);
    struct {
        const char* name;
        Aim aim;
        int nth = 0;
    } const aims[] = {
        {"at once after the start", Aim::at_once},
        {"just before the terminal is taken", Aim::before_setting, 1},
        {"just after the terminal is taken", Aim::after_setting, 1},
        {"just before the keys are made raw", Aim::before_setting, 2},
        {"just after the keys are made raw", Aim::after_setting, 2},
        {"just before the terminal is given back", Aim::before_setting, 3},
        {"just after the terminal is given back", Aim::after_setting, 3},
        {"as soon as the terminal is seen taken", Aim::taken_seen},
        {"as soon as the page is seen", Aim::page_seen},
        {"as soon as <03> is seen", Aim::end_seen},
    };
    const int signals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, lumo_sigrtmin(), SIGTSTP};
    bool shim = lumo_takes_a_shim();
    for (const auto& a : aims) {
        if (!shim && (a.aim == Aim::before_setting || a.aim == Aim::after_setting))
            continue;
        for (int sig : signals) {
            race(file, first, sig, a.aim, a.nth, raw, std::string(strsignal(sig)) + " " + a.name);
            if (HasFailure())
                break;
        }
        if (HasFailure())
            break;
    }
    if (!shim)
        std::cout << NO_SHIM << ": the moments held by the shim are left out\n";
}

}  // namespace
