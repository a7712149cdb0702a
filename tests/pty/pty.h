// lumo on a pseudo-terminal (80x25 unless told): keys typed into it, the screen's bytes read back.
#ifndef LUMO_TESTS_PTY_PTY_H
#define LUMO_TESTS_PTY_PTY_H

#include <string>
#include <sys/types.h>
#include <termios.h>
#include <vector>

struct Terminal {
    int master = -1;              // the side the test types into and reads from
    int slave = -1;               // kept open here, so the settings can be read after lumo is gone
    pid_t pid = -1;               // lumo, the session leader of the terminal or a shell's job
    struct termios initial = {};  // the settings before lumo started
    std::string seen;             // every byte read from the terminal so far
    pid_t shell = -1;             // the shell whose job lumo is; -1 when it is none's
    int reports = -1;             // from the shell: lumo's pid, then each wait status of lumo
    int orders = -1;              // to the shell: 'f' continues the job in the foreground, 'b' not
};

// How lumo is put on the terminal.
struct Placing {
    // The terminal's session leader, so that a hang-up reaches it; otherwise a job of the
    // test's own session, in a process group of its own, on a terminal that is not its
    // controlling one.
    bool session_leader = true;
    // As session leader, the terminal is made its controlling one; false: lumo leads a session
    // without one, as after setsid(1).
    bool controlling = true;
    unsigned short columns = 80, rows = 25;  // the terminal's size; 0 stands for unknown
    int output = -1;  // standard output: -1 the terminal, -2 closed, else this descriptor
    int input = -1;   // standard input: -1 the terminal, -2 the terminal opened write-only,
                      // else this descriptor
    bool nonblocking = false;  // the terminal's descriptors left O_NONBLOCK, as a parent may
    std::vector<int> ignored;  // signals lumo inherits as ignored
    // A job of a small shell that leads the terminal's session, as a shell with job control
    // runs it: in a process group of its own, in the foreground unless background is set.
    // The shell takes the terminal back when lumo stops and reports each change to the test.
    bool job = false;
    bool background = false;
    // The settings the shell's line editor puts on the terminal whenever the shell holds it
    // (before a job in the background starts, and after a stop); the shell puts the ones it
    // found back before it hands the terminal to the job. nullptr: the shell leaves them alone.
    const struct termios* prompt = nullptr;
};
// Starts lumo with the arguments on a new terminal of the placing's size in its default
// (cooked) settings, with every signal at its default action and none blocked but as the
// placing says.
Terminal start_on_terminal(const std::vector<std::string>& args, const Placing& placing = {});
// Types bytes into the terminal.
void type_keys(Terminal& terminal, const std::string& keys);
// Reads until the bytes seen so far end with the wanted ones; false after a few seconds without.
bool read_until(Terminal& terminal, const std::string& wanted);
// Waits for lumo to end, reading what it still writes: its exit status, or 128 + the signal
// that ended it; -1 when it is still running after a few seconds (it is then killed).
int wait_for_end(Terminal& terminal);
// For a shell's job: waits for the shell's next report of lumo, reading what lumo writes;
// the wait status, or -1 when none came within a few seconds.
int next_report(Terminal& terminal);
// For a shell's job: whether lumo's next change is a stop.
bool stopped(Terminal& terminal);
// For a shell's job stopped: the shell continues it, in the foreground or in the background.
void continue_job(const Terminal& terminal, bool foreground);
// Closes the test's sides of the terminal, ending lumo and its shell where they still run.
void close_terminal(Terminal& terminal);
// The settings a new terminal has, before anyone changes them.
struct termios new_terminal_settings();
// The terminal's current settings.
struct termios settings_of(const Terminal& terminal);
// Waits until the terminal's settings are no longer the ones given; false after a few seconds.
bool wait_for_change(const Terminal& terminal, const struct termios& from);
// Gives the terminal a new size, as a terminal window resized does: lumo's process group gets
// SIGWINCH when it is the terminal's foreground one.
void resize_terminal(const Terminal& terminal, unsigned short columns, unsigned short rows);
// Whether two sets of terminal settings are the same in every flag and control character.
bool same_settings(const struct termios& a, const struct termios& b);

#endif
