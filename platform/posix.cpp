// The console on POSIX: a terminal in raw mode, or whatever standard input and output are.
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <langinfo.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "platform/platform.h"

static struct termios saved;           // the terminal's settings as lumo found them
static volatile sig_atomic_t raw_on;   // raw mode is set and must be undone
static volatile sig_atomic_t resumed;  // the process was continued after a stop
static bool eight_bit;                 // the locale's character set is not UTF-8

// Puts standard input into raw mode when it is a terminal: every byte as typed, no echo.
static void raw_start()
{
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved) != 0)
        return;
    struct termios raw = saved;
    cfmakeraw(&raw);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXOFF);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0)
        raw_on = 1;
}

// Puts the terminal back as it was found; harmless when called again, safe in a handler.
void console_end()
{
    if (raw_on) {
        raw_on = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    }
}

// Sets the handler for a signal, without restarting interrupted reads.
static void on_signal(int sig, void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
}

// A fatal signal from outside: the terminal is restored, then the signal ends the process.
static void on_fatal(int sig)
{
    console_end();
    on_signal(sig, SIG_DFL);
    (void)raise(sig);  // cannot fail: the signal is the one being handled
}

// A stop from outside: the terminal is restored while stopped; raw mode returns on resume.
static void on_stop(int sig)
{
    int was_raw = raw_on;
    console_end();
    on_signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    (void)raise(sig);  // cannot fail: the signal is the one being handled
    // raise returns: the signal is blocked while its handler runs, so it waits for the unblock.
    // cppcheck-suppress unreachableCode
    sigprocmask(SIG_UNBLOCK, &set, nullptr);  // the stop happens here
    on_signal(sig, on_stop);
    if (was_raw)
        resumed = 1;
}

// True when the user's locale names a character set other than UTF-8: a terminal set up for
// it takes the bytes 0x80..0x9F as control functions. The one place lumo reads its
// environment (LC_ALL, LC_CTYPE, LANG).
static bool locale_is_eight_bit()
{
    (void)std::setlocale(LC_CTYPE, "");  // one not installed leaves the C locale: ASCII
    return std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0;
}

// True when the terminal takes every byte 0x80..0x9F as a control function.
bool console_eight_bit()
{
    return eight_bit;
}

// Prepares the console for the run: signals, the locale's character set, then raw keys where
// they come from a terminal.
void console_start()
{
    eight_bit = locale_is_eight_bit();
    on_signal(SIGPIPE, SIG_IGN);
    on_signal(SIGTERM, on_fatal);
    on_signal(SIGHUP, on_fatal);
    on_signal(SIGINT, on_fatal);
    on_signal(SIGQUIT, on_fatal);
    on_signal(SIGTSTP, on_stop);
    raw_start();
}

// Writes all n bytes to standard output, finishing short writes; a failed write is ignored.
void console_write(const char* bytes, unsigned n)
{
    while (n > 0) {
        ssize_t done = write(STDOUT_FILENO, bytes, n);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return;
        bytes += done;
        n -= static_cast<unsigned>(done);
    }
}

// Raw mode again after a stop; true when the page must be drawn again.
static bool resume()
{
    if (!resumed)
        return false;
    resumed = 0;
    raw_start();
    return true;
}

// Waits for the next byte of standard input: its code, KEY_END at its end or on an error,
// KEY_REDRAW after the process was stopped and continued.
short read_key()
{
    for (;;) {
        if (resume())
            return KEY_REDRAW;
        unsigned char byte;
        ssize_t n = read(STDIN_FILENO, &byte, 1);
        if (n == 1)
            return byte;
        if (n < 0 && errno == EINTR)
            continue;
        return KEY_END;
    }
}

// Opens the named file for reading; -1 when it cannot be opened or is a directory.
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

// Reads up to n bytes of the file; the count read, 0 at its end, -1 on a read error.
int file_read(int file, char* bytes, unsigned n)
{
    ssize_t got;
    do
        got = read(file, bytes, n);
    while (got < 0 && errno == EINTR);
    return static_cast<int>(got);
}

// Closes a file that file_open opened.
void file_close(int file)
{
    close(file);
}

// Allocates one block of size bytes for the whole run; nullptr when there is no room.
char* memory_alloc(unsigned size)
{
    return static_cast<char*>(std::malloc(size));
}

// Restores the console and ends the process with the given status.
void process_exit(int status)
{
    console_end();
    _exit(status);
}
