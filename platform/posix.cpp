// The console on POSIX: a terminal in raw mode, or whatever standard input and output are.
//
// The terminal. lumo takes it (raw keys, no echo) only when standard input is its controlling
// terminal and lumo's process group is in the terminal's foreground, or another session's
// terminal held for it (below), and puts the settings it found then back on every way out: the
// end of the run, every signal that ends a process, and every stop. console_start only learns
// (the output's size, the character set, the signals) and changes nothing, so that a wrong
// command line or a terminal too small never waits and never touches the terminal;
// console_take takes it. While the file loads, Ctrl-C, Ctrl-\ and Ctrl-Z are still signals, so
// that a file that never comes traps nobody, but each one whose signal cannot act (ignored,
// blocked, a stop lumo refuses) is disabled (_POSIX_VDISABLE) and is a key; console_keys makes
// them all keys. console_end is the one idempotent way back. Two flags record the mode lumo
// wants (none, loading, keys) and whether the terminal holds it; they, and the terminal, change
// only with the handled signals blocked, and the handlers block the same set, so a handler
// always finds the terminal as the flags say.
//
// Jobs and the foreground. A group in the background waits stopped until it is brought to the
// foreground, looked at when lumo takes the terminal and again before the first page. It waits
// in tcdrain, which the system refuses a background job by stopping its group with SIGTTOU in
// the same step as it finds it there, so no fg falls between a look and a stop; only with
// SIGTTOU ignored or blocked does lumo stop itself by SIGTTIN, as a read would. A group that
// leads its session (xterm -e, script -c) is orphaned: the system carries out no stop there,
// and lumo keeps the terminal.
//
// Another session's terminal. A terminal that is not lumo's controlling one belongs to another
// session (su -c and setsid start lumo in a new one), whose shell reads it unless it waits for
// a job: lumo takes it only while the program that started lumo's session holds its
// foreground, that is while that shell waits for that program (su -c, setsid -w), and then as
// its own one, every key lumo's, but for no job control, since no terminal signal reaches lumo
// there. Where nothing holds it (setsid without -w, whose parent is gone), lumo ends with status
// 1 at once, the terminal neither set nor drawn on nor read. The program that started lumo may
// end while lumo runs (a Ctrl-C while the file loads ends setsid -w): the system then sends lumo
// a SIGHUP, which gives the terminal back and ends lumo as a hang-up would. Only Linux tells
// this (a process's foreground in /proc, a signal at a parent's end); elsewhere lumo ends with
// status 1 on another session's terminal.
//
// Signals. Each handler is set by one sigaction call that also returns the action found, with
// the handled signals blocked meanwhile; a SIG_IGN found on a signal that would end lumo is put
// back at once (nohup's SIGHUP, a background job's SIGINT). The redraw signals, SIGCONT and
// SIGWINCH, only set a flag, which read_key hands on as KEY_REDRAW between keys. They are
// unblocked at the start, and from console_keys on blocked but inside read_key's pselect, whose
// mask lets them in, so one that comes after the look at the flag ends the wait at once: a key
// costs a pselect, a read and a write.
//
// Only the C library's own headers are included, not the C++ wrappers: the file builds against
// any C library, musl's for the static release build among them, and with only the declarations
// of POSIX.1-2008 and XSI; the size (TIOCGWINSZ) and the optional signals are used where the
// system has them.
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
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include "platform/locale_name.h"
#include "platform/platform.h"

// A file of 2 GiB or more opens as any other: on a 32-bit system open and fstat refuse it
// (EOVERFLOW) unless off_t has 64 bits, which _FILE_OFFSET_BITS=64 asks for (CMakeLists.txt).
static_assert(sizeof(off_t) >= 8, "off_t must have 64 bits: compile with -D_FILE_OFFSET_BITS=64");

// --- Jobs and the foreground ---

static pid_t group;                               // lumo's process group, which never changes
static bool stops_refused;                        // lumo's group leads its session: never stopped
static volatile sig_atomic_t continued;           // a SIGCONT came
static volatile sig_atomic_t look_at_foreground;  // the next key read looks at the foreground
static bool borrowed;  // standard input is another session's terminal, held for lumo

// True when lumo's process group is the foreground one of the terminal at fd. False when fd is
// no terminal or not lumo's controlling one (tcgetpgrp fails there): such a terminal belongs to
// another session, whose shell may be reading it right now.
static bool in_foreground(int fd)
{
    return tcgetpgrp(fd) == group;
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

// Waits, stopped, while lumo's process group is in the terminal's background; false when it
// cannot be stopped (an orphaned group, or SIGTTOU and SIGTTIN both ignored or blocked) or the
// terminal is not its controlling one (no shell brings lumo to that one's foreground), so that
// the terminal may never be its own. In the foreground tcdrain only waits for lumo's output to
// have left, which costs nothing here.
static bool wait_for_foreground()
{
    if (borrowed)
        return true;  // no job control reaches lumo from another session's terminal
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

// --- Another session's terminal ---

#ifdef __linux__
// Reads the numbers that follow the state in /proc/PID/stat: ppid, pgrp, session, tty_nr and
// tpgid (the process's controlling terminal and the foreground group there); false when the
// process is gone.
static bool read_process_line(pid_t pid, long numbers[5])
{
    char path[32] = "/proc/";
    char digits[16];
    int n = 0;
    for (long rest = pid; rest > 0 && n < 16; rest /= 10)
        digits[n++] = static_cast<char>('0' + rest % 10);
    int at = 6;
    while (n > 0)
        path[at++] = digits[--n];
    const char tail[] = "/stat";
    for (char c : tail)
        path[at++] = c;
    int file = open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return false;
    char line[512];
    ssize_t got = read(file, line, sizeof line - 1);
    close(file);
    if (got <= 0)
        return false;
    line[got] = '\0';
    const char* p = line;
    for (const char* q = line; *q; q++)  // the name ends at the last ')': it may hold one
        if (*q == ')')
            p = q + 1;
    if (p == line || *p++ != ' ' || !*p++)
        return false;  // no name, or no state after it
    for (int i = 0; i < 5; i++) {
        char* end;
        numbers[i] = strtol(p, &end, 10);
        if (end == p)
            return false;
        p = end;
    }
    return true;
}

// Reads the line of the program that started lumo's session: the first of lumo's forebears
// outside it, lumo's parent where lumo leads the session (setsid -w), or the parent of the
// shell that su -c started and that runs lumo as its child. False when one is gone.
static bool read_session_starter(long numbers[5])
{
    pid_t own_session = getsid(0);
    pid_t forebear = getppid();
    for (int step = 0; step < 16; step++) {
        if (!read_process_line(forebear, numbers))
            return false;
        if (numbers[2] != own_session)
            return true;
        forebear = static_cast<pid_t>(numbers[0]);
    }
    return false;
}
#endif

// Whether the program that started lumo's session holds the terminal at fd for it: it has that
// terminal for its controlling one and is in its foreground process group, as a job of the
// terminal's shell is while the shell waits for it. A parent that is gone has left lumo to a
// process of the system's, which holds no terminal's foreground.
static bool starter_holds(int fd)
{
#ifdef __linux__
    long starter[5];  // ppid, pgrp, session, tty_nr, tpgid
    struct stat terminal;
    if (!read_session_starter(starter) || fstat(fd, &terminal) != 0)
        return false;
    return starter[3] == static_cast<long>(terminal.st_rdev) && starter[4] > 0 &&
           starter[1] == starter[4];
#else
    (void)fd;
    return false;
#endif
}

// Borrows another session's terminal, where the program that started lumo's session holds it;
// ends lumo with status 1 where nothing does. The system is first asked for a SIGHUP when
// lumo's parent ends (once asked, an end a moment later still comes as the signal), so no look
// misses it; a shell between su and lumo ends when su ends it.
static void borrow_or_end()
{
#ifdef __linux__
    prctl(PR_SET_PDEATHSIG, SIGHUP);
#endif
    if (!starter_holds(STDIN_FILENO))
        process_exit(1);
    borrowed = true;
}

// --- Terminal settings ---

// What lumo wants of the terminal.
enum : int {
    UNTAKEN = 0,  // nothing: it was never taken, or has been given back for good
    LOADING = 1,  // raw keys, but Ctrl-C, Ctrl-\ and Ctrl-Z still signals, while the file loads
    KEYS = 2      // raw keys: every byte as typed, no echo
};

static struct termios saved;           // the terminal's settings as found in the foreground
static struct termios loading, keys;   // the two modes, made from saved
static volatile sig_atomic_t wanted;   // UNTAKEN, LOADING or KEYS
static volatile sig_atomic_t applied;  // the terminal holds lumo's mode and must be given back
static sigset_t handled;               // every signal lumo has a handler for
static sigset_t inert;                 // signals found ignored and kept so, or left blocked

// Blocks the handled signals, so that no handler meets the flags and the terminal half changed.
static void block_handled(sigset_t* old)
{
    sigprocmask(SIG_BLOCK, &handled, old);
}

static void unblock(const sigset_t* old)
{
    sigprocmask(SIG_SETMASK, old, nullptr);
}

// Whether the terminal is lumo's to set just now: its controlling one with lumo in the
// foreground, or another session's borrowed.
static bool terminal_is_lumos()
{
    return borrowed || in_foreground(STDIN_FILENO);
}

// Puts the wanted mode on the terminal, when lumo wants one and holds the terminal.
// Called with the handled signals blocked, or from a handler.
static void apply()
{
    if (wanted == UNTAKEN || !terminal_is_lumos())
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
    if (terminal_is_lumos())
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

// A signal character whose signal cannot act in this run is no signal character while the file
// loads but a key, kept with the keys typed around it: the terminal throws away all that was
// typed ahead at every signal character, also at one whose signal does nothing. Ctrl-Z cannot
// act where lumo refuses stops, and on another session's terminal its stop would reach the
// program that waits for lumo, whose shell would then take the terminal back from under it.
static void disable_inert_characters()
{
#if defined(_POSIX_VDISABLE) && _POSIX_VDISABLE != -1
    if (sigismember(&inert, SIGINT))
        loading.c_cc[VINTR] = _POSIX_VDISABLE;
    if (sigismember(&inert, SIGQUIT))
        loading.c_cc[VQUIT] = _POSIX_VDISABLE;
    if (sigismember(&inert, SIGTSTP) || stops_refused || borrowed)
        loading.c_cc[VSUSP] = _POSIX_VDISABLE;
#endif
}

// Makes the two modes from the settings found.
static void make_modes()
{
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
    disable_inert_characters();
}

// Takes the terminal in the loading mode, where keys come from lumo's controlling terminal and
// lumo holds its foreground, or from another session's terminal held for it (a standard input
// that is no terminal has no foreground to wait for).
void console_take()
{
    pid_t foreground = tcgetpgrp(STDIN_FILENO);  // one look, in the foreground the only one
    if (foreground < 0 && errno == ENOTTY) {
        if (!isatty(STDIN_FILENO))
            return;
        borrow_or_end();  // a terminal, but another session's
    } else if (foreground != group && !wait_for_foreground()) {
        return;
    }
    if (tcgetattr(STDIN_FILENO, &saved) != 0)
        return;
    make_modes();
    sigset_t old;
    block_handled(&old);
    wanted = LOADING;
    apply();
    unblock(&old);
}

// --- Signals ---

using Handler = void (*)(int);

static volatile sig_atomic_t redraw_asked;  // a continue or a resize since the page was started
static volatile sig_atomic_t resized;       // a resize since the output's size was last asked
static bool output_is_terminal;             // a redraw after a stop or a resize is worth it
static sigset_t waiting;                    // the signal mask while lumo waits for a key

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

// Sets the handler for a signal, with every handled signal blocked while it runs and without
// restarting interrupted calls; returns the handler found.
static Handler set_handler(int sig, Handler handler)
{
    struct sigaction action = {}, found = {};
    action.sa_handler = handler;
    action.sa_mask = handled;
    if (sigaction(sig, &action, &found) != 0)
        return SIG_DFL;
    return found.sa_handler;
}

// Handles a signal that would end or stop lumo unless it was ignored when lumo started:
// nohup's SIGHUP and a background job's SIGINT and SIGQUIT stay ignored, and inert. A signal
// that comes while the handler stands in for SIG_IGN waits blocked until SIG_IGN is back,
// which drops it.
static void handle_unless_ignored(int sig, Handler handler)
{
    if (set_handler(sig, handler) == SIG_IGN) {
        set_handler(sig, SIG_IGN);
        sigaddset(&inert, sig);
    }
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
// foreground. A group that leads its session has no shell to continue it and is not stopped,
// and lumo keeps the terminal, so that no key is echoed and no Ctrl-C becomes a signal meanwhile.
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

// Asks read_key for the page anew when lumo writes to a terminal in whose foreground it is (in
// the background a read of keys stops it first, and the continue asks again).
static void ask_for_redraw()
{
    if (output_is_terminal && in_foreground(STDOUT_FILENO))
        redraw_asked = 1;
}

// Continued, after any stop: the terminal taken again, and the page drawn anew.
static void on_continue(int /*sig*/)
{
    int saved_errno = errno;
    continued = 1;
    look_at_foreground = 1;
    apply();
    ask_for_redraw();
    errno = saved_errno;
}

// The terminal's size changed: the page drawn anew, so that a terminal grown back to 80x25
// shows it right. A smaller size ends nothing.
static void on_resize(int /*sig*/)
{
    int saved_errno = errno;
    resized = 1;
    ask_for_redraw();
    errno = saved_errno;
}

// The redraw signals and their handlers. They end nothing, so they are handled even when found
// ignored, and unblocked when the parent left them blocked: a continue missed would leave lumo
// waiting for the foreground it already has, or the terminal cooked after fg.
static const struct {
    int sig;
    Handler handler;
} REDRAW[] = {
    {SIGCONT, on_continue},
#ifdef SIGWINCH
    {SIGWINCH, on_resize},
#endif
};

// Adds the redraw signals to the set, or takes them out of it.
static void mark_redraw(sigset_t* set, bool in)
{
    for (const auto& redraw : REDRAW) {
        if (in)
            sigaddset(set, redraw.sig);
        else
            sigdelset(set, redraw.sig);
    }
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
    mark_redraw(&handled, true);
}

// The handlers: every signal that ends the process, the stop from the keyboard and the redraw
// signals. The handled signals are blocked while the handlers are set, so that none meets a
// half-made set; the redraw signals are left unblocked.
static void take_signals()
{
    list_handled();
    sigset_t found;
    sigprocmask(SIG_BLOCK, &handled, &found);
    inert = found;
    for (int sig : ENDING)
        handle_unless_ignored(sig, on_ending);
#if defined(SIGRTMIN) && defined(SIGRTMAX)
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; sig++)
        handle_unless_ignored(sig, on_ending);
#endif
    handle_unless_ignored(SIGTSTP, on_stop);
    for (const auto& redraw : REDRAW)
        set_handler(redraw.sig, redraw.handler);
    set_handler(SIGPIPE, SIG_IGN);
    mark_redraw(&found, false);
    sigprocmask(SIG_SETMASK, &found, nullptr);
    waiting = found;
}

// --- The output ---

static ConsoleSize output_size;  // the output terminal's size, 0x0 where it tells none
static Charset charset;          // the locale's: a UTF-8 or an 8-bit terminal

// The user's locale's character set: a locale other than UTF-8 is an 8-bit one, whose terminal
// takes the bytes 0x80..0x9F as control functions. The one place lumo reads its environment;
// the name alone decides, see locale_name.h.
static Charset user_locale_charset()
{
    if (locale_is_eight_bit(getenv("LC_ALL"), getenv("LC_CTYPE"), getenv("LANG")))
        return Charset::eight_bit;
    return Charset::utf8;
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

// As TIOCGWINSZ tells it now, so that a resize is seen; asked again only after a SIGWINCH,
// which is how a terminal tells of a new size, so that a run without one asks once. A
// pseudo-terminal that nobody sized tells 0x0.
ConsoleSize console_size()
{
    if (resized) {
        resized = 0;  // cleared first: a resize during the ask is asked again next time
        (void)learn_output_size();
    }
    return output_size;
}

// As the locale says: the terminal is taken to be set up for it.
Charset console_charset()
{
    return charset;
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

// --- Keys ---

static bool input_write_only;  // a read of standard input fails at once

// Ctrl-C, Ctrl-\ and Ctrl-Z become keys. The mode changes at once, keeping the keys typed
// ahead. A stop while loading may have left lumo in the background: there it waits, stopped,
// as at the start, and one that cannot wait gives the terminal up. From here on the redraw
// signals wait blocked for the wait for a key.
void console_keys()
{
    if (wanted == LOADING && !wait_for_foreground())
        console_end();
    int flags = fcntl(STDIN_FILENO, F_GETFL);
    input_write_only = flags >= 0 && (flags & O_ACCMODE) == O_WRONLY;
    sigset_t old;
    block_handled(&old);
    redraw_asked = 0;  // a stop while loading: the first page is still to come
    if (wanted == LOADING) {
        wanted = KEYS;
        apply();
    } else {
        look_at_foreground = 1;  // an untaken terminal: the first key looks at its foreground
    }
    mark_redraw(&old, true);
    unblock(&old);
}

// Whether the key is to be read without the wait before it: where the read itself ends or
// stops lumo at once and the wait would not. So it is with a write-only input, whose read
// fails, and in the background of lumo's controlling terminal after a continue, where lumo
// waits stopped for the foreground, or reads, which stops it or fails, when it cannot wait.
static bool read_at_once()
{
    if (input_write_only)
        return true;
    if (!look_at_foreground)
        return false;
    look_at_foreground = 0;
    pid_t foreground = tcgetpgrp(STDIN_FILENO);
    if (foreground < 0 || foreground == group)
        return false;
    return !wait_for_foreground();
}

// Waits until a key can be read (true) or a signal came (false): the redraw signals, blocked
// elsewhere, are let in only here, so that one which came since the last look at the flags
// ends this wait at once.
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
        if (redraw_asked) {
            redraw_asked = 0;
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

// --- Files ---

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

// --- Memory and the process ---

char* memory_alloc(unsigned size)
{
    return static_cast<char*>(malloc(size));
}

void process_exit(int status)
{
    console_end();
    _exit(status);
}
