// lumo on a pseudo-terminal (80x25 unless told): keys typed into it, the screen's bytes read back.
#ifndef LUMO_TESTS_PTY_PTY_H
#define LUMO_TESTS_PTY_PTY_H

#include <functional>
#include <string>
#include <sys/types.h>
#include <termios.h>
#include <vector>

// How long a test waits for lumo on the terminal, for any one thing, before it gives up.
constexpr int TERMINAL_PATIENCE_MS = 5000;
// Looks at the condition until it holds (true) or the patience is spent (false).
bool wait_until(const std::function<bool()>& condition);

struct Terminal {
    int master = -1;              // the side the test types into and reads from
    int slave = -1;               // kept open here, so the settings can be read after lumo is gone
    pid_t pid = -1;               // lumo, the session leader of the terminal or a shell's job
    struct termios initial = {};  // the settings before lumo started
    std::string seen;             // every byte read from the terminal so far
    pid_t shell = -1;             // the shell whose job lumo is; -1 when it is none's
    int reports = -1;             // from the shell: lumo's pid, then each wait status of lumo
    int orders = -1;  // to the shell: 'f' continues the job in the foreground, 'b' not; and back
                      // from it, a byte once it has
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
    std::vector<int> blocked;  // signals lumo inherits as blocked
    // Variables added to lumo's environment ("NAME=value"), and descriptors it inherits.
    std::vector<std::string> environment;
    std::vector<int> inherited;
    // A job of a small shell that leads the terminal's session, as a shell with job control
    // runs it: in a process group of its own, in the foreground unless background is set.
    // The shell takes the terminal back when lumo stops and reports each change to the test.
    bool job = false;
    bool background = false;
    // The settings the shell's line editor puts on the terminal whenever the shell holds it
    // (before a job in the background starts, and after a stop); the shell puts the ones it
    // found back before it hands the terminal to the job. nullptr: the shell leaves them alone.
    const struct termios* prompt = nullptr;
    // A program the job starts lumo through, such as setsid -w: its words, then lumo's path
    // and arguments. The job is then that program, and lumo its child (lumo_started_by).
    std::vector<std::string> wrapper;
};
// A moment of lumo's run at which the tests' shim (preloaded) holds it until the test lets it
// go on, so that what the test does then comes exactly there; or, for `settings`, no hold but
// a report of every change of the terminal's settings.
enum class Hold {
    first_look,        // just before lumo first looks at its terminal's foreground
    first_key_wait,    // just before lumo first waits for a key (read or pselect)
    found_background,  // just after lumo first finds itself in the terminal's background
    before_setting,    // just before lumo's nth change of the terminal's settings
    after_setting,     // just after it
    settings           // each tcsetattr reported as 'c' (cooked), 'l' (loading) or 'k' (keys)
};
// The test's ends of the shim's two pipes.
struct Shim {
    int reports = -1;             // a byte when lumo is held, or each report of the settings
    int go = -1;                  // a byte lets lumo go on
    int lumo_ends[2] = {-1, -1};  // lumo's ends, which the test keeps open until close_shim
};
// Whether the lumo under test is linked dynamically and runs natively, so that the shim can be
// preloaded (an emulator's own loader would take it).
bool lumo_takes_a_shim();
// Why a lumo takes no shim.
constexpr const char* NO_SHIM =
    "lumo is linked statically or run by an emulator: no shim can be preloaded into it";
// Has lumo started with the shim at the moment given, for a change of the settings the nth
// (from 1); its pipes in shim, closed by close_shim.
void add_shim(Placing& placing, Hold hold, Shim& shim, int nth = 0);
// Waits until the shim holds lumo, reading what lumo writes meanwhile; false after the
// patience without.
bool held(Terminal& terminal, const Shim& shim);
// Lets lumo go on from where the shim holds it.
void let_go(const Shim& shim);
// Everything the shim reported until lumo ended, and its pipes closed.
std::string close_shim(Shim& shim);
// The environment entry that keeps the leak checker of a sanitized lumo from running at its
// end, for a lumo that the test stops and continues: the checker's tracer can deadlock with
// a stop and a continue of the process group. Every other run keeps the leak check.
std::string without_leak_check();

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
// wait_for_end for another child of the test's than the terminal's own, such as a lumo left to
// the test as its subreaper.
int wait_for_end_of(Terminal& terminal, pid_t child);
// For a shell's job: waits for the shell's next report of lumo, reading what lumo writes;
// the wait status, or -1 when none came within a few seconds.
int next_report(Terminal& terminal);
// For a shell's job: whether lumo's next change is a stop.
bool stopped(Terminal& terminal);
// For a shell's job: the shell continues it, in the foreground (handing it the terminal) or in
// the background; also one that runs, which then is brought to the foreground or not. Returns
// once the shell has handed on the terminal and sent SIGCONT.
void continue_job(const Terminal& terminal, bool foreground);
// Closes the test's sides of the terminal, ending lumo and its shell where they still run.
void close_terminal(Terminal& terminal);
// The settings a new terminal has, before anyone changes them.
struct termios new_terminal_settings();
// The terminal's current settings.
struct termios settings_of(const Terminal& terminal);
// Waits until the terminal's settings are no longer the ones given; false after a few seconds.
bool wait_for_change(const Terminal& terminal, const struct termios& from);
// Waits for lumo to set raw mode for its keys: the terminal taken, and Ctrl-C no longer a
// signal as it is while the file loads; false after a few seconds without.
bool wait_for_raw(const Terminal& terminal);
// Whether lumo waits for a key (in read or pselect) just now, by /proc.
bool waits_for_a_key(pid_t pid);
// Whether the process holds the file at path open just now, by /proc.
bool holds_open(pid_t pid, const std::string& path);
// Whether lumo has a signal that waits to be delivered or handled, by /proc.
bool signal_pending(pid_t pid, int sig);
// Whether lumo blocks the signal just now, by /proc.
bool signal_blocked(pid_t pid, int sig);
// Gives the terminal a new size, as a terminal window resized does: lumo's process group gets
// SIGWINCH when it is the terminal's foreground one.
void resize_terminal(const Terminal& terminal, unsigned short columns, unsigned short rows);
// The lumo that the program started (a wrapper's pid), found once it runs lumo's program: its
// child or grandchild, or the test's own once orphaned (where the test is a subreaper); -1
// when none came within the patience.
pid_t lumo_started_by(pid_t forebear);
// How many bytes the terminal holds for a read just now: the keys typed that its line
// discipline has taken in (all of one write at once) and nobody has read yet.
int keys_waiting(const Terminal& terminal);
// The keys typed into the terminal that nobody has read, once nobody else reads it.
std::string left_unread(const Terminal& terminal);
// Whether two sets of terminal settings are the same in every flag and control character.
bool same_settings(const struct termios& a, const struct termios& b);

#endif
