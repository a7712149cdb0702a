// The console on POSIX: a terminal in raw mode, or whatever standard input and output are.
//
// The terminal is taken only while lumo's process group is in its foreground, and only when it
// is lumo's controlling terminal; the settings found then are put back on every way out: the
// end of the run, every signal that ends a process, and every stop. Each change of the
// terminal's mode and of the flags that record it is made with the handled signals blocked, so
// a handler always finds the terminal as the flags say.
//
// In the key loop SIGCONT and SIGWINCH, the two signals that only ask for the page anew, are
// blocked but inside the wait for a key (pselect with the mask that lets them in), so that one
// that comes at any moment before or during the wait is seen before lumo waits again.
//
// Only the C library's own headers are included, not the C++ wrappers: the file builds
// against any C library, musl's for the static release build among them, and with only the
// declarations of POSIX.1-2008 and XSI; the size (TIOCGWINSZ) and the optional signals are
// used where the system has them.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "platform/locale_name.h"
#include "platform/platform.h"

// A file of 2 GiB or more opens as any other: on a 32-bit system open and fstat refuse it
// (EOVERFLOW) unless off_t has 64 bits, which _FILE_OFFSET_BITS=64 asks for (CMakeLists.txt).
static_assert(sizeof(off_t) >= 8, "off_t must have 64 bits: compile with -D_FILE_OFFSET_BITS=64");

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
static volatile sig_atomic_t continued;  // set on each SIGCONT: the foreground may have changed
static volatile sig_atomic_t redraw;     // continued or resized since the page was started
static bool output_is_terminal;          // a redraw after a stop or a resize is worth it
static ConsoleSize output_size;          // the output terminal's size, 0x0 where it tells none
static Charset charset;                  // the locale's: a UTF-8 or an 8-bit terminal
static sigset_t handled;                 // every signal lumo has a handler for
static sigset_t waiting;                 // the signal mask while lumo waits for a key
static pid_t group;                      // lumo's process group, which never changes
static bool stops_refused;               // lumo's group leads its session: it is never stopped
static bool input_write_only;            // a read of standard input fails at once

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
    return tcgetpgrp(fd) == group;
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
// foreground. A group that leads its session (xterm -e lumo, script -c lumo) has no shell
// to continue it: the system will not stop it (the group is orphaned), and lumo keeps the
// terminal, so that no key is echoed and no Ctrl-C becomes a signal meanwhile.
static void on_stop(int sig)
{
    if (stops_refused)
        return;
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
// background job's SIGINT and SIGQUIT stay ignored. One call sets the handler and returns the
// action found; a handler found to replace SIG_IGN is put back at once, and a signal that
// came meanwhile waits blocked until SIG_IGN is back, which drops it.
static void take_signal(int sig, void (*handler)(int))
{
    struct sigaction action = {}, found = {};
    action.sa_handler = handler;
    action.sa_mask = handled;
    if (sigaction(sig, &action, &found) == 0 && found.sa_handler == SIG_IGN)
        sigaction(sig, &found, nullptr);
}

// Every signal lumo handles.
static void list_handled()
{
    sigemptyset(&handled);
    for (int sig : ENDING)
        sigaddset(&handled, sig);
#if defined(SIGRTMIN) && defined(SIGRTMAX)
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; sig++)
        sigaddset(&handled, sig);
#endif
    sigaddset(&handled, SIGTSTP);
    sigaddset(&handled, SIGCONT);
#ifdef SIGWINCH
    sigaddset(&handled, SIGWINCH);
#endif
}

// The handlers: every signal that ends the process, the stop from the keyboard, the continue
// and the resize. Those two end nothing, so they are handled even when found ignored, and
// unblocked when the parent left them blocked: a continue missed would leave lumo waiting
// for the foreground it already has, or the terminal cooked after fg. The handled signals are
// blocked while the handlers are set, so that none meets a half-made set.
static void take_signals()
{
    list_handled();
    sigset_t found;
    sigprocmask(SIG_BLOCK, &handled, &found);
    for (int sig : ENDING)
        take_signal(sig, on_ending);
#if defined(SIGRTMIN) && defined(SIGRTMAX)
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; sig++)
        take_signal(sig, on_ending);
#endif
    take_signal(SIGTSTP, on_stop);
    set_handler(SIGCONT, on_continue);
#ifdef SIGWINCH
    set_handler(SIGWINCH, on_resize);
#endif
    set_handler(SIGPIPE, SIG_IGN);
    sigdelset(&found, SIGCONT);
#ifdef SIGWINCH
    sigdelset(&found, SIGWINCH);
#endif
    sigprocmask(SIG_SETMASK, &found, nullptr);
    waiting = found;
}

// Where tcdrain did not stop lumo in the background (SIGTTOU ignored or blocked, or the
// terminal not its controlling one), stops the group as a read of the terminal would, by
// SIGTTIN, as lumo always did; here an fg that comes between the look and the stop leaves it
// stopped until the next fg. False when nothing stopped it.
static bool stop_as_a_read_would()
{
    if (tcgetpgrp(STDIN_FILENO) < 0)
        return false;
    continued = 0;
    kill(0, SIGTTIN);
    return continued || in_foreground(STDIN_FILENO);
}

// Waits, stopped, while lumo's process group is in the terminal's background, as job-control
// programs do; false when it cannot be stopped (an orphaned group, or SIGTTOU and SIGTTIN both
// ignored or blocked) or the terminal is not its controlling one (no shell brings lumo to that
// one's foreground), so that the terminal may never be its own. tcdrain is one of the calls
// that the system refuses a background job: it stops the group by SIGTTOU in the same step as
// it finds it in the background, so no fg can come between the look and the stop. In the
// foreground it only waits for lumo's output to have left, which costs nothing here.
static bool wait_for_foreground()
{
    while (!in_foreground(STDIN_FILENO)) {
        if (tcdrain(STDIN_FILENO) != 0) {
            if (errno != EINTR)
                return false;  // EIO: orphaned; ENOTTY: no terminal
        } else if (!in_foreground(STDIN_FILENO) && !stop_as_a_read_would()) {
            return false;
        }
    }
    return true;
}

// Takes the terminal when standard input is one, in the loading mode (a standard input that
// is no terminal has no foreground to wait for).
static void take_terminal()
{
    if (!wait_for_foreground() || tcgetattr(STDIN_FILENO, &saved) != 0)
        return;
    keys = saved;
    // Every key as the byte typed, at once and unechoed: no line editing, no echo, not even
    // of a newline, and no signals from Ctrl-C, Ctrl-\ or Ctrl-Z, nor the system's own
    // extensions such as Ctrl-V.
    keys.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    // Each byte as it came: no CR-to-NL or NL-to-CR, no CR dropped, no eighth bit stripped,
    // a break and a parity error neither a signal nor a marked byte; no flow control by
    // Ctrl-S and Ctrl-Q, and the system may not send them to the terminal to hold its keys
    // back when the input queue fills: only lumo's bytes reach it.
    keys.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                           ICRNL | IXON | IXOFF);
    // No output processing, for lumo sends its own CR before each LF.
    keys.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    // Characters of 8 bits without parity, so that every byte of the text passes.
    keys.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    keys.c_cflag |= CS8;
    // A read waits for one byte and no longer.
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

// Learns the output terminal's size, 0x0 where it tells none or the system has no way to
// ask; whether the output is a terminal, which only a terminal's size already says.
static bool learn_output_size()
{
#ifdef TIOCGWINSZ
    struct winsize size = {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0) {
        output_size = {size.ws_row, size.ws_col};
        return true;
    }
#endif
    output_size = {0, 0};
    return isatty(STDOUT_FILENO);
}

// The locale's character set, the output's size and the signals; the terminal stays as found.
// A terminal's size is its only answer: an output that is no terminal tells none.
void console_start()
{
    charset = user_locale_charset();
    output_is_terminal = learn_output_size();
    group = getpgrp();
    stops_refused = getsid(0) == group;
    take_signals();
}

// As TIOCGWINSZ told it when lumo started; a pseudo-terminal that nobody sized tells 0x0.
ConsoleSize console_size()
{
    return output_size;
}

// The terminal, where keys come from one.
void console_take()
{
    take_terminal();
}

// Ctrl-C, Ctrl-\ and Ctrl-Z become keys. The mode changes at once, keeping the keys typed
// ahead. A stop while loading may have left lumo in the background: there it waits, stopped,
// as at the start, and one that cannot wait gives the terminal up. From here on SIGCONT and
// SIGWINCH wait blocked for the wait for a key.
void console_keys()
{
    if (wanted == LOADING && !wait_for_foreground())
        console_end();
    int flags = fcntl(STDIN_FILENO, F_GETFL);
    input_write_only = flags >= 0 && (flags & O_ACCMODE) == O_WRONLY;
    sigset_t old;
    block_handled(&old);
    redraw = 0;  // a stop while loading: the first page is still to come
    if (wanted == LOADING) {
        wanted = KEYS;
        apply();
    } else {
        continued = 1;  // an untaken terminal: the first key looks at its foreground
    }
    sigaddset(&old, SIGCONT);
#ifdef SIGWINCH
    sigaddset(&old, SIGWINCH);
#endif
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

// Whether the key is to be read without the wait before it: where the read itself ends or
// stops lumo at once and the wait would not. So it is with a write-only input, whose read
// fails, and in the background of lumo's controlling terminal after a continue, where lumo
// waits stopped for the foreground, or reads, which stops it or fails, when it cannot wait.
static bool read_at_once()
{
    if (input_write_only)
        return true;
    if (!continued)
        return false;
    continued = 0;
    pid_t foreground = tcgetpgrp(STDIN_FILENO);
    if (foreground < 0 || foreground == group)
        return false;
    return !wait_for_foreground();
}

// Waits until a key can be read (true) or a signal came (false): SIGCONT and SIGWINCH,
// blocked elsewhere, are let in only here, so that one which came since the last look at the
// flags ends this wait at once.
static bool wait_for_key()
{
    fd_set input;
    FD_ZERO(&input);
    FD_SET(STDIN_FILENO, &input);
    if (pselect(STDIN_FILENO + 1, &input, nullptr, nullptr, nullptr, &waiting) > 0)
        return true;
    if (errno != EINTR)
        process_exit(1);  // standard input closed
    return false;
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
        if (!read_at_once() && !wait_for_key())
            continue;
        unsigned char byte;
        ssize_t n = read(STDIN_FILENO, &byte, 1);
        if (n == 1)
            return byte;
        if (n == 0)
            return KEYS_ENDED;
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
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
