// lumo on a pseudo-terminal (80x25 unless told): keys typed into it, the screen's bytes read back.
#include "tests/pty/pty.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/lib/run.h"

// How long the test waits for lumo on the terminal before it counts as hanging.
constexpr int TERMINAL_PATIENCE_MS = 5000;

// When the patience ends, waiting from now.
static std::chrono::steady_clock::time_point patience_end()
{
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(TERMINAL_PATIENCE_MS);
}

// In the child: standard input and output as the placing says, then lumo.
[[noreturn]] static void become_lumo(const Terminal& terminal, const std::string& program,
                                     const std::vector<std::string>& args, const Placing& placing)
{
    struct rlimit no_core = {0, 0};  // SIGQUIT would otherwise leave a core file
    setrlimit(RLIMIT_CORE, &no_core);
    int input = placing.input >= 0 ? placing.input : terminal.slave;
    if (placing.input == -2)
        input = open(ttyname(terminal.slave), O_WRONLY | O_NOCTTY);
    dup2(input, 0);
    dup2(placing.output >= 0 ? placing.output : terminal.slave, 1);
    dup2(terminal.slave, 2);
    if (placing.output == -2)
        close(1);
    if (placing.nonblocking)  // the flag is the open terminal's, shared by all its descriptors
        fcntl(terminal.slave, F_SETFL, fcntl(terminal.slave, F_GETFL) | O_NONBLOCK);
    // Whatever the test runs under, lumo finds only what the placing asks for. Until here
    // every signal is blocked (fork_blocked): one sent early meets these defaults too.
    for (int sig = 1; sig <= SIGRTMAX; sig++)
        (void)signal(sig, SIG_DFL);
    for (int sig : placing.ignored)
        (void)signal(sig, SIG_IGN);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int fd = 3; fd < 1024; fd++)
        close(fd);
    exec_lumo(program, args);
}

// Forks with every signal blocked in the child, until become_lumo has set lumo's: a signal
// the test sends early then finds lumo's defaults, not whatever the child had before.
static pid_t fork_blocked()
{
    sigset_t all, old;
    sigfillset(&all);
    sigprocmask(SIG_SETMASK, &all, &old);
    pid_t child = fork();
    if (child != 0)
        sigprocmask(SIG_SETMASK, &old, nullptr);
    return child;
}

// Writes all n bytes, or gives up.
static void write_all(int fd, const void* bytes, size_t n)
{
    const char* at = static_cast<const char*>(bytes);
    while (n > 0) {
        ssize_t done = write(fd, at, n);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return;
        at += done;
        n -= static_cast<size_t>(done);
    }
}

// In the child: a shell with job control in a session of its own on the terminal, running
// lumo as its one job. It reports lumo's pid and then each wait status of it; when lumo
// stops, it takes the terminal back and waits for the test's order to continue the job.
[[noreturn]] static void be_shell(const Terminal& terminal, const std::string& program,
                                  const std::vector<std::string>& args, const Placing& placing,
                                  int reports, int orders)
{
    for (int fd = 3; fd < 1024; fd++) {  // the test's ends of pipes must not stay open here
        if (fd != terminal.slave && fd != reports && fd != orders && fd != placing.input &&
            fd != placing.output)
            close(fd);
    }
    setsid();
    ioctl(terminal.slave, TIOCSCTTY, 0);
    // Like an interactive shell, it is not stopped by the terminal it hands on.
    (void)signal(SIGTTOU, SIG_IGN);
    (void)signal(SIGTTIN, SIG_IGN);
    (void)signal(SIGTSTP, SIG_IGN);
    struct termios found = terminal.initial;
    // The shell holds the terminal: its line editor's settings, if it has one.
    auto hold = [&] {
        tcsetpgrp(terminal.slave, getpgrp());
        if (placing.prompt)
            tcsetattr(terminal.slave, TCSANOW, placing.prompt);
    };
    // The shell hands the terminal to the job, with the settings it found.
    auto hand_on = [&](pid_t group) {
        if (placing.prompt)
            tcsetattr(terminal.slave, TCSANOW, &found);
        tcsetpgrp(terminal.slave, group);
    };
    if (placing.background)
        hold();
    pid_t job = fork_blocked();
    if (job == 0) {
        setpgid(0, 0);
        if (!placing.background)
            hand_on(getpid());
        become_lumo(terminal, program, args, placing);
    }
    setpgid(job, job);
    if (!placing.background)
        hand_on(job);
    write_all(reports, &job, sizeof job);
    for (;;) {
        int wstatus = 0;
        while (waitpid(job, &wstatus, WUNTRACED) < 0 && errno == EINTR) {
        }
        write_all(reports, &wstatus, sizeof wstatus);
        if (!WIFSTOPPED(wstatus))
            _exit(0);
        hold();
        char order = 0;
        if (read(orders, &order, 1) != 1) {
            kill(-job, SIGKILL);
            _exit(1);
        }
        if (order == 'f')
            hand_on(job);
        kill(-job, SIGCONT);
    }
}

// Reads what the terminal has, and the shell's report of lumo when one is wanted, within
// wait_ms; true when bytes came, or the report when one is wanted.
static bool read_some(Terminal& terminal, int wait_ms, int* report = nullptr)
{
    struct pollfd ready[2] = {{terminal.master, POLLIN, 0}, {-1, POLLIN, 0}};
    if (report)
        ready[1].fd = terminal.reports;
    if (poll(ready, 2, wait_ms) <= 0)
        return false;
    bool came = false;
    if (ready[0].revents & POLLIN) {
        char bytes[4096];
        ssize_t n = read(terminal.master, bytes, sizeof bytes);
        if (n > 0)
            terminal.seen.append(bytes, static_cast<size_t>(n));
        came = n > 0;
    }
    if (!report)
        return came;
    return (ready[1].revents & (POLLIN | POLLHUP)) &&
           read(terminal.reports, report, sizeof *report) == sizeof *report;
}

Terminal start_on_terminal(const std::vector<std::string>& args, const Placing& placing)
{
    Terminal terminal;
    struct winsize size = {};
    size.ws_row = placing.rows;
    size.ws_col = placing.columns;
    if (openpty(&terminal.master, &terminal.slave, nullptr, nullptr, &size) != 0)
        throw std::runtime_error("openpty failed");
    terminal.initial = settings_of(terminal);
    std::string program = lumo_path();
    if (placing.job) {
        int reports[2], orders[2];
        if (pipe(reports) != 0 || pipe(orders) != 0)
            throw std::runtime_error("pipe failed");
        terminal.shell = fork_blocked();
        if (terminal.shell == 0) {
            close(terminal.master);
            close(reports[0]);
            close(orders[1]);
            be_shell(terminal, program, args, placing, reports[1], orders[0]);
        }
        close(reports[1]);
        close(orders[0]);
        terminal.reports = reports[0];
        terminal.orders = orders[1];
        struct pollfd ready = {terminal.reports, POLLIN, 0};
        if (poll(&ready, 1, TERMINAL_PATIENCE_MS) != 1 ||
            read(terminal.reports, &terminal.pid, sizeof terminal.pid) != sizeof terminal.pid)
            throw std::runtime_error("the shell did not start lumo");
        return terminal;
    }
    terminal.pid = fork_blocked();
    if (terminal.pid == 0) {
        if (placing.session_leader) {
            setsid();
            if (placing.controlling)
                ioctl(terminal.slave, TIOCSCTTY, 0);
        } else {
            setpgid(0, 0);
        }
        become_lumo(terminal, program, args, placing);
    }
    return terminal;
}

void type_keys(Terminal& terminal, const std::string& keys)
{
    if (write(terminal.master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
        throw std::runtime_error("typing failed");
}

static bool ends_with(const std::string& bytes, const std::string& end)
{
    return bytes.size() >= end.size() &&
           bytes.compare(bytes.size() - end.size(), end.size(), end) == 0;
}

bool read_until(Terminal& terminal, const std::string& wanted)
{
    for (auto until = patience_end(); std::chrono::steady_clock::now() < until;) {
        if (ends_with(terminal.seen, wanted))
            return true;
        read_some(terminal, 10);
    }
    return ends_with(terminal.seen, wanted);
}

int next_report(Terminal& terminal)
{
    for (auto until = patience_end(); std::chrono::steady_clock::now() < until;) {
        int wstatus = 0;
        if (read_some(terminal, 1, &wstatus))
            return wstatus;
    }
    return -1;
}

bool stopped(Terminal& terminal)
{
    int wstatus = next_report(terminal);
    return wstatus != -1 && WIFSTOPPED(wstatus);
}

void continue_job(const Terminal& terminal, bool foreground)
{
    char order = foreground ? 'f' : 'b';
    write_all(terminal.orders, &order, 1);
}

// wait_for_end for a shell's job: a stop counts as not ending.
static int wait_for_job(Terminal& terminal)
{
    int wstatus = next_report(terminal);
    if (wstatus != -1 && !WIFSTOPPED(wstatus)) {
        while (read_some(terminal, 0)) {
        }
        return status_of(wstatus);
    }
    kill(terminal.pid, SIGKILL);
    if (wstatus != -1)
        continue_job(terminal, false);
    next_report(terminal);
    return -1;
}

int wait_for_end(Terminal& terminal)
{
    if (terminal.shell >= 0)
        return wait_for_job(terminal);
    int status = wait_child(terminal.pid, TERMINAL_PATIENCE_MS, [&] { read_some(terminal, 1); });
    while (read_some(terminal, 0)) {
    }
    return status;
}

void close_terminal(Terminal& terminal)
{
    if (terminal.shell >= 0) {
        int wstatus = 0;
        if (waitpid(terminal.shell, &wstatus, WNOHANG) == 0) {
            kill(terminal.pid, SIGKILL);
            kill(terminal.shell, SIGKILL);
            waitpid(terminal.shell, &wstatus, 0);
        }
        close(terminal.reports);
        close(terminal.orders);
        terminal.shell = terminal.reports = terminal.orders = -1;
    }
    if (terminal.master >= 0)
        close(terminal.master);
    if (terminal.slave >= 0)
        close(terminal.slave);
    terminal.master = terminal.slave = -1;
}

struct termios new_terminal_settings()
{
    int master, slave;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    struct termios settings = {};
    tcgetattr(slave, &settings);
    close(master);
    close(slave);
    return settings;
}

struct termios settings_of(const Terminal& terminal)
{
    struct termios settings = {};
    if (tcgetattr(terminal.slave, &settings) != 0)
        throw std::runtime_error(std::string("tcgetattr: ") + std::strerror(errno));
    return settings;
}

bool wait_for_change(const Terminal& terminal, const struct termios& from)
{
    for (auto until = patience_end(); std::chrono::steady_clock::now() < until;) {
        if (!same_settings(from, settings_of(terminal)))
            return true;
        usleep(1000);
    }
    return false;
}

void resize_terminal(const Terminal& terminal, unsigned short columns, unsigned short rows)
{
    struct winsize size = {};
    size.ws_row = rows;
    size.ws_col = columns;
    if (ioctl(terminal.master, TIOCSWINSZ, &size) != 0)
        throw std::runtime_error(std::string("TIOCSWINSZ: ") + std::strerror(errno));
}

bool same_settings(const struct termios& a, const struct termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
           cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}
