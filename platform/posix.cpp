// The console on POSIX: a terminal in raw mode, or whatever standard input and output are.
//
// The terminal is taken only while lumo's process group is in its foreground, and only when it
// is lumo's controlling terminal; the settings found then are put back on every way out: the
// end of the run, every signal that ends a process, and every stop. Each change of the
// terminal's mode and of the flags that record it is made with the handled signals blocked, so
// a handler always finds the terminal as the flags say.
//
// Only the C library's own headers are included, not the C++ wrappers: the file builds
// against any C library, musl's for the static release build among them.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "platform/locale_name.h"
#include "platform/platform.h"

// What lumo wants of the terminal.
enum : int {
    UNTAKEN = 0,  // nothing: it was never taken, or has been given back for good
    LOADING = 1,  // raw keys, but Ctrl-C, Ctrl-\ and Ctrl-Z still signals, while the file loads
    KEYS = 2      // raw keys: every byte as typed, no echo
};

static struct termios saved;             // the terminal's settings as found in the foreground
static struct termios loading, keys;     // the two modes, made from saved
static volatile sig_atomic_t wanted;     // UNTAKEN, LOADING or KEYS
static volatile sig_atomic_t applied;    // the terminal holds lumo's mode and must be given back
static volatile sig_atomic_t continued;  // set on each SIGCONT
static volatile sig_atomic_t redraw;     // continued or resized since the page was started
static bool output_is_terminal;          // a redraw after a stop or a resize is worth it
static struct winsize output_size;       // the output terminal's size, 0x0 where it tells none
static Charset charset;                  // the locale's: a UTF-8 or an 8-bit terminal
static sigset_t handled;                 // every signal lumo has a handler for

// The signals other than the real-time ones whose default action ends the process. SIGPIPE
// is not one of them for lumo: it is ignored, so that a write to a reader gone just fails.
static const int ENDING[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1,
    SIGSEGV,   SIGUSR2, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGIO
    SIGIO,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
#ifdef SIGLOST
    SIGLOST,
#endif
};

static void block_handled(sigset_t* old)
{
    sigprocmask(SIG_BLOCK, &handled, old);
}

static void unblock(const sigset_t* old)
{
    sigprocmask(SIG_SETMASK, old, nullptr);
}

// True when lumo's process group is the foreground one of the terminal at fd. False when fd is
// no terminal or not lumo's controlling one (tcgetpgrp fails there): such a terminal belongs to
// another session, whose shell may be reading it right now.
static bool in_foreground(int fd)
{
    return tcgetpgrp(fd) == getpgrp();
}

// Puts the wanted mode on the terminal, when lumo wants one and holds the foreground.
// Called with the handled signals blocked, or from a handler.
static void apply()
{
    if (wanted == UNTAKEN || !in_foreground(STDIN_FILENO))
        return;
    if (tcsetattr(STDIN_FILENO, TCSANOW, wanted == KEYS ? &keys : &loading) == 0)
        applied = 1;
}

// Gives the terminal its settings back, unless another job holds it now (that job's shell
// has set its own); harmless when called again. Called as apply is.
static void restore()
{
    if (!applied)
        return;
    applied = 0;
    if (in_foreground(STDIN_FILENO))
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

// Safe in a signal handler as well: the mode is dropped with the handled signals blocked.
void console_end()
{
    sigset_t old;
    block_handled(&old);
    wanted = UNTAKEN;
    restore();
    unblock(&old);
}

// Sets the handler for a signal, with every handled signal blocked while it runs and
// without restarting interrupted calls.
static void set_handler(int sig, void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    action.sa_mask = handled;
    sigaction(sig, &action, nullptr);
}

// Raises sig at its default action and lets it through: the process ends or stops here.
static void fall_to_default(int sig)
{
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    set_handler(sig, SIG_DFL);
    (void)raise(sig);  // cannot fail: the signal is the one being handled
    // raise returns: the signal is blocked while its handler runs, so it waits for this.
    // cppcheck-suppress unreachableCode
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
}

// A signal that ends the process: the terminal is given back, then the signal ends lumo.
static void on_ending(int sig)
{
    console_end();
    fall_to_default(sig);
}

// A stop: the terminal is given back while stopped and taken again once continued in the
// foreground. In an orphaned process group the system does not stop lumo: the terminal is
// taken again at once.
static void on_stop(int sig)
{
    int saved_errno = errno;
    restore();
    fall_to_default(sig);
    set_handler(sig, on_stop);
    apply();
    errno = saved_errno;
}

// The user's locale's character set: a locale other than UTF-8 is an 8-bit one, whose terminal
// takes the bytes 0x80..0x9F as control functions. The one place lumo reads its environment;
// the name alone decides, see locale_name.h.
static Charset user_locale_charset()
{
    if (locale_is_eight_bit(getenv("LC_ALL"), getenv("LC_CTYPE"), getenv("LANG")))
        return Charset::eight_bit;
    return Charset::utf8;
}

// As the locale says: the terminal is taken to be set up for it.
Charset console_charset()
{
    return charset;
}

// Asks read_key for the page anew when lumo writes to a terminal in whose foreground it is (in
// the background a read of keys stops it first, and the continue asks again).
static void ask_for_redraw()
{
    if (output_is_terminal && in_foreground(STDOUT_FILENO))
        redraw = 1;
}

// Continued, after any stop: the terminal taken again, and the page drawn anew.
static void on_continue(int /*sig*/)
{
    int saved_errno = errno;
    continued = 1;
    apply();
    ask_for_redraw();
    errno = saved_errno;
}

// The terminal's size changed: the page drawn anew, so that a terminal grown back to 80x25
// shows it right. A smaller size ends nothing.
static void on_resize(int /*sig*/)
{
    int saved_errno = errno;
    ask_for_redraw();
    errno = saved_errno;
}

// Handles the signal unless it was ignored when lumo started: nohup's SIGHUP and a
// background job's SIGINT and SIGQUIT stay ignored.
static void take_signal(int sig, void (*handler)(int))
{
    struct sigaction found;
    if (sigaction(sig, nullptr, &found) == 0 && found.sa_handler != SIG_IGN)
        set_handler(sig, handler);
}

// The handlers: every signal that ends the process, the stop from the keyboard, the continue
// and the resize. Those two end nothing, so they are handled even when found ignored: a
// continue missed would leave lumo waiting for the foreground it already has.
static void take_signals()
{
    sigemptyset(&handled);
    for (int sig : ENDING)
        sigaddset(&handled, sig);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; sig++)
        sigaddset(&handled, sig);
    sigaddset(&handled, SIGTSTP);
    sigaddset(&handled, SIGCONT);
    sigaddset(&handled, SIGWINCH);
    for (int sig : ENDING)
        take_signal(sig, on_ending);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; sig++)
        take_signal(sig, on_ending);
    take_signal(SIGTSTP, on_stop);
    set_handler(SIGCONT, on_continue);
    set_handler(SIGWINCH, on_resize);
    set_handler(SIGPIPE, SIG_IGN);
}

// Waits, stopped, while lumo's process group is in the terminal's background, as job-control
// programs do; false when it cannot be stopped (an orphaned group, or SIGTTIN ignored) or the
// terminal is not its controlling one (no shell brings lumo to that one's foreground), so that
// the terminal may never be its own.
static bool wait_for_foreground()
{
    while (!in_foreground(STDIN_FILENO)) {
        if (tcgetpgrp(STDIN_FILENO) < 0)
            return false;
        continued = 0;
        kill(0, SIGTTIN);  // stops the group, as reading the terminal would
        if (!continued && !in_foreground(STDIN_FILENO))
            return false;
    }
    return true;
}

// Takes the terminal when standard input is one, in the loading mode.
static void take_terminal()
{
    if (!isatty(STDIN_FILENO) || !wait_for_foreground() || tcgetattr(STDIN_FILENO, &saved) != 0)
        return;
    keys = saved;
    // Every key as the byte typed, at once and unechoed: no line editing, no signals from
    // Ctrl-C, Ctrl-\ or Ctrl-Z, no flow control by Ctrl-S and Ctrl-Q, no CR-to-NL, all 8
    // bits; and no output processing, for lumo sends its own CR before each LF.
    cfmakeraw(&keys);
    // Nor may the system send Ctrl-S and Ctrl-Q to the terminal to hold its keys back when
    // the input queue fills (cfmakeraw leaves IXOFF as found): only lumo's bytes reach it.
    keys.c_iflag &= ~static_cast<tcflag_t>(IXOFF);
    // A read waits for one byte and no longer, whether or not this cfmakeraw sets it so.
    keys.c_cc[VMIN] = 1;
    keys.c_cc[VTIME] = 0;
    // While the file loads, the keys are raw but Ctrl-C, Ctrl-\ and Ctrl-Z still signal.
    loading = keys;
    loading.c_lflag |= ISIG;
    sigset_t old;
    block_handled(&old);
    wanted = LOADING;
    apply();
    unblock(&old);
}

// The locale's character set, the output's size and the signals; the terminal stays as found.
void console_start()
{
    charset = user_locale_charset();
    output_is_terminal = isatty(STDOUT_FILENO);
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &output_size) != 0)
        output_size = {};
    take_signals();
}

// As TIOCGWINSZ told it when lumo started; a pseudo-terminal that nobody sized tells 0x0.
ConsoleSize console_size()
{
    return {output_size.ws_row, output_size.ws_col};
}

// The terminal, where keys come from one.
void console_take()
{
    take_terminal();
}

// Ctrl-C, Ctrl-\ and Ctrl-Z become keys. The mode changes at once, keeping the keys typed
// ahead. A stop while loading may have left lumo in the background: there it waits, stopped,
// as at the start, and one that cannot wait gives the terminal up.
void console_keys()
{
    if (wanted == LOADING && !wait_for_foreground())
        console_end();
    sigset_t old;
    block_handled(&old);
    redraw = 0;  // a stop while loading: the first page is still to come
    if (wanted == LOADING) {
        wanted = KEYS;
        apply();
    }
    unblock(&old);
}

// Waits until the descriptor is ready for the events, or a signal comes.
static void await(int fd, short events)
{
    struct pollfd ready = {fd, events, 0};
    (void)poll(&ready, 1, -1);  // whatever it says, the caller's next call finds out
}

// Short writes are finished, and a non-blocking output that cannot take more yet is waited
// for.
void console_write(const char* bytes, unsigned n)
{
    while (n > 0) {
        ssize_t done = write(STDOUT_FILENO, bytes, n);
        if (done > 0) {
            bytes += done;
            n -= static_cast<unsigned>(done);
        } else if (done < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            await(STDOUT_FILENO, POLLOUT);
        } else if (done == 0 || errno != EINTR) {
            return;
        }
    }
}

// One byte of standard input; KEY_REDRAW once continued after a stop or resized, in the
// foreground. A non-blocking input is waited for; a failed read ends lumo with status 1.
short read_key()
{
    for (;;) {
        if (redraw) {
            redraw = 0;
            return KEY_REDRAW;
        }
        unsigned char byte;
        ssize_t n = read(STDIN_FILENO, &byte, 1);
        if (n == 1)
            return byte;
        if (n == 0)
            return KEYS_ENDED;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            await(STDIN_FILENO, POLLIN);
        else if (errno != EINTR)
            process_exit(1);
    }
}

// A folder opens on POSIX, so fstat refuses it.
int file_open(const char* name)
{
    int file;
    do
        file = open(name, O_RDONLY | O_NOCTTY | O_CLOEXEC);
    while (file < 0 && errno == EINTR);
    struct stat st;
    if (file >= 0 && (fstat(file, &st) != 0 || S_ISDIR(st.st_mode))) {
        close(file);
        return -1;
    }
    return file;
}

int file_read(int file, char* bytes, unsigned n)
{
    ssize_t got;
    do
        got = read(file, bytes, n);
    while (got < 0 && errno == EINTR);
    return static_cast<int>(got);
}

void file_close(int file)
{
    close(file);
}

char* memory_alloc(unsigned size)
{
    return static_cast<char*>(malloc(size));
}

void process_exit(int status)
{
    console_end();
    _exit(status);
}
