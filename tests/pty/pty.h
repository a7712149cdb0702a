// lumo on a pseudo-terminal of 80x25: keys typed into it, the screen's bytes read back.
#ifndef LUMO_TESTS_PTY_PTY_H
#define LUMO_TESTS_PTY_PTY_H

#include <string>
#include <sys/types.h>
#include <termios.h>
#include <vector>

struct Terminal {
    int master = -1;              // the side the test types into and reads from
    int slave = -1;               // kept open here, so the settings can be read after lumo is gone
    pid_t pid = -1;               // lumo, the session leader of the terminal
    struct termios initial = {};  // the settings before lumo started
    std::string seen;             // every byte read from the terminal so far
};

// How lumo is put on the terminal.
struct Placing {
    // The terminal's session leader, so that a hang-up reaches it; otherwise a job of the
    // test's own session, in a process group of its own, so that a stop really stops it.
    bool session_leader = true;
    int output = -1;  // standard output: -1 the terminal, -2 closed, else this descriptor
};
// Starts lumo with the arguments on a new terminal of 80x25 in its default (cooked) settings.
Terminal start_on_terminal(const std::vector<std::string>& args, const Placing& placing = {});
// Types bytes into the terminal.
void type_keys(Terminal& terminal, const std::string& keys);
// Reads until the bytes seen so far end with the wanted ones; false after a few seconds without.
bool read_until(Terminal& terminal, const std::string& wanted);
// Waits for lumo to end, reading what it still writes: its exit status, or 128 + the signal
// that ended it; -1 when it is still running after a few seconds (it is then killed).
int wait_for_end(Terminal& terminal);
// Closes the test's sides of the terminal.
void close_terminal(Terminal& terminal);
// The terminal's current settings.
struct termios settings_of(const Terminal& terminal);
// Whether two sets of terminal settings are the same in every flag and control character.
bool same_settings(const struct termios& a, const struct termios& b);

#endif
