// lumo on a pseudo-terminal (80x25 unless told): keys typed into it, the screen's bytes read back.
#include "tests/pty/pty.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <elf.h>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/lib/run.h"

// When the patience ends, waiting from now.
static std::chrono::steady_clock::time_point patience_end()
{
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(TERMINAL_PATIENCE_MS);
}

bool wait_until(const std::function<bool()>& condition)
{
    for (auto until = patience_end(); std::chrono::steady_clock::now() < until;) {
        if (condition())
            return true;
        usleep(1000);
    }
    return condition();
}

std::string without_leak_check()
{
    return "ASAN_OPTIONS=detect_leaks=0";
}

// The test's environment with the placing's variables added, and the leak check off for a
// job, which the tests stop and continue; made before the fork.
static std::vector<std::string> environment_of(const Placing& placing)
{
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; entry++)
        entries.emplace_back(*entry);
    std::vector<std::string> added = placing.environment;
    if (placing.job)
        added.push_back(without_leak_check());
    for (const auto& entry : added) {
        std::string name = entry.substr(0, entry.find('=') + 1);
        bool joined = false;  // the sanitizer's options add up; other variables are replaced
        for (auto& found : entries) {
            if (found.compare(0, name.size(), name) != 0)
                continue;
            if (name == "ASAN_OPTIONS=" && !joined)
                found += ":" + entry.substr(name.size());
            else
                found.clear();
            joined = true;
        }
        if (!joined)
            entries.push_back(entry);
    }
    entries.erase(std::remove(entries.begin(), entries.end(), std::string()), entries.end());
    return entries;
}

// Whether lumo inherits the descriptor, as the placing says.
static bool inherits(const Placing& placing, int fd)
{
    return std::any_of(placing.inherited.begin(), placing.inherited.end(),
                       [fd](int kept) { return kept == fd; });
}

// In the child: standard input and output as the placing says, then lumo.
[[noreturn]] static void become_lumo(const Terminal& terminal, const std::string& program,
                                     const std::vector<std::string>& args, const Placing& placing,
                                     char* const* envp)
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
    sigset_t mask;
    sigemptyset(&mask);
    for (int sig : placing.blocked)
        sigaddset(&mask, sig);
    sigprocmask(SIG_SETMASK, &mask, nullptr);
    for (int fd = 3; fd < 1024; fd++)
        if (!inherits(placing, fd))
            close(fd);
    if (placing.wrapper.empty())
        exec_lumo(program, args, envp);
    std::vector<std::string> words = placing.wrapper;
    words.push_back(program);
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    execvpe(argv[0], argv.data(), envp);
    _exit(127);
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

// The shell's end of the pipe that its SIGCHLD handler writes to.
static int child_changed = -1;

// The shell's SIGCHLD: its job changed; the shell's loop finds out how.
static void on_child(int /*sig*/)
{
    int saved_errno = errno;
    char byte = 0;
    (void)write(child_changed, &byte, 1);
    errno = saved_errno;
}

// In the child: a shell with job control in a session of its own on the terminal, running
// lumo as its one job. It reports lumo's pid and then each wait status of it; when lumo
// stops or ends, it takes the terminal back, and it stays, as an interactive shell does, until
// the test closes the terminal (its end would hang up the terminal's foreground group). It
// follows the test's orders to continue the job whenever they come, also while the job runs,
// as a shell's fg and bg do.
[[noreturn]] static void be_shell(const Terminal& terminal, const std::string& program,
                                  const std::vector<std::string>& args, const Placing& placing,
                                  int reports, int orders, char* const* envp)
{
    for (int fd = 3; fd < 1024; fd++) {  // the test's ends of pipes must not stay open here
        if (fd != terminal.slave && fd != reports && fd != orders && fd != placing.input &&
            fd != placing.output && !inherits(placing, fd))
            close(fd);
    }
    setsid();
    ioctl(terminal.slave, TIOCSCTTY, 0);
    // Like an interactive shell, it is not stopped by the terminal it hands on.
    (void)signal(SIGTTOU, SIG_IGN);
    (void)signal(SIGTTIN, SIG_IGN);
    (void)signal(SIGTSTP, SIG_IGN);
    int changed[2];
    if (pipe(changed) != 0)
        _exit(1);
    child_changed = changed[1];
    struct sigaction action = {};
    action.sa_handler = on_child;
    sigaction(SIGCHLD, &action, nullptr);
    sigset_t none;  // fork_blocked left every signal blocked
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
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
        close(changed[0]);
        close(changed[1]);
        become_lumo(terminal, program, args, placing, envp);
    }
    setpgid(job, job);
    if (!placing.background)
        hand_on(job);
    write_all(reports, &job, sizeof job);
    for (;;) {
        struct pollfd ready[2] = {{changed[0], POLLIN, 0}, {orders, POLLIN, 0}};
        if (poll(ready, 2, -1) < 0)
            continue;  // EINTR: the SIGCHLD's byte waits in the pipe
        if (ready[0].revents & POLLIN) {
            char byte;
            (void)read(changed[0], &byte, 1);
            int wstatus = 0;
            while (waitpid(job, &wstatus, WUNTRACED | WNOHANG) == job) {
                write_all(reports, &wstatus, sizeof wstatus);
                if (WIFSTOPPED(wstatus))
                    hold();
                else  // its prompt back, with the settings the job left
                    tcsetpgrp(terminal.slave, getpgrp());
            }
        }
        if (ready[1].revents & (POLLIN | POLLHUP)) {
            char order = 0;
            if (read(orders, &order, 1) != 1) {
                kill(-job, SIGKILL);
                _exit(1);
            }
            if (order == 'f')
                hand_on(job);
            kill(-job, SIGCONT);
            write_all(orders, "d", 1);  // done: the test may count on it
        }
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
    std::vector<std::string> environment = environment_of(placing);
    std::vector<char*> envp;
    envp.reserve(environment.size() + 1);
    for (auto& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    if (placing.job) {
        int reports[2], orders[2];
        if (pipe(reports) != 0 || socketpair(AF_UNIX, SOCK_STREAM, 0, orders) != 0)
            throw std::runtime_error("pipe failed");
        terminal.shell = fork_blocked();
        if (terminal.shell == 0) {
            close(terminal.master);
            close(reports[0]);
            close(orders[1]);
            be_shell(terminal, program, args, placing, reports[1], orders[0], envp.data());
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
        become_lumo(terminal, program, args, placing, envp.data());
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
    struct pollfd done = {terminal.orders, POLLIN, 0};
    char byte;
    if (poll(&done, 1, TERMINAL_PATIENCE_MS) != 1 || read(terminal.orders, &byte, 1) != 1)
        throw std::runtime_error("the shell did not carry out the order");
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

int wait_for_end_of(Terminal& terminal, pid_t child)
{
    int status = wait_child(child, TERMINAL_PATIENCE_MS, [&] { read_some(terminal, 1); });
    while (read_some(terminal, 0)) {
    }
    return status;
}

int wait_for_end(Terminal& terminal)
{
    if (terminal.shell >= 0)
        return wait_for_job(terminal);
    return wait_for_end_of(terminal, terminal.pid);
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
    return wait_until([&] { return !same_settings(from, settings_of(terminal)); });
}

bool wait_for_raw(const Terminal& terminal)
{
    return wait_until([&] {
        struct termios now = settings_of(terminal);
        return !same_settings(terminal.initial, now) && !(now.c_lflag & ISIG);
    });
}

bool waits_for_a_key(pid_t pid)
{
    long call = -1;
    std::ifstream("/proc/" + std::to_string(pid) + "/syscall") >> call;
    return call == SYS_read || call == SYS_pselect6;
}

bool holds_open(pid_t pid, const std::string& path)
{
    std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    DIR* folder = opendir(fds.c_str());
    bool found = false;
    for (struct dirent* entry; folder && !found && (entry = readdir(folder));) {
        char target[4096];
        ssize_t n = readlink((fds + "/" + entry->d_name).c_str(), target, sizeof target);
        found = n > 0 && path.compare(0, std::string::npos, target, static_cast<size_t>(n)) == 0;
    }
    if (folder)
        closedir(folder);
    return found;
}

// The signals in the lines of /proc/PID/status that the names begin, as one mask.
static unsigned long long signals_in_status(pid_t pid, const std::vector<std::string>& names)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    unsigned long long found = 0;
    for (std::string line; std::getline(status, line);)
        for (const auto& name : names)
            if (line.compare(0, name.size(), name) == 0)
                found |= std::stoull(line.substr(name.size()), nullptr, 16);
    return found;
}

bool signal_pending(pid_t pid, int sig)
{
    return (signals_in_status(pid, {"SigPnd:", "ShdPnd:"}) >> (sig - 1)) & 1;
}

bool signal_blocked(pid_t pid, int sig)
{
    return (signals_in_status(pid, {"SigBlk:"}) >> (sig - 1)) & 1;
}

bool lumo_takes_a_shim()
{
    if (UNDER_EMULATOR)
        return false;
    std::ifstream program(lumo_path(), std::ios::binary);
    Elf64_Ehdr header = {};
    program.read(reinterpret_cast<char*>(&header), sizeof header);
    for (Elf64_Off i = 0; program && i < header.e_phnum; i++) {
        Elf64_Phdr segment = {};
        program.seekg(static_cast<std::streamoff>(header.e_phoff + i * header.e_phentsize));
        program.read(reinterpret_cast<char*>(&segment), sizeof segment);
        if (program && segment.p_type == PT_INTERP)
            return true;
    }
    return false;
}

void add_shim(Placing& placing, Hold hold, Shim& shim, int nth)
{
    int reports[2], go[2];
    if (pipe(reports) != 0 || pipe(go) != 0)
        throw std::runtime_error("pipe failed");
    const char* moments[] = {"first_look",     "first_key_wait", "found_background",
                             "before_setting", "after_setting",  "settings"};
    placing.environment.push_back(std::string("LD_PRELOAD=") + LUMO_SHIM);
    placing.environment.push_back(std::string("LUMO_SHIM=") + moments[static_cast<int>(hold)] +
                                  "," + std::to_string(reports[1]) + "," + std::to_string(go[0]) +
                                  "," + std::to_string(nth));
    // A sanitized lumo's runtime would refuse a library preloaded before it.
    placing.environment.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
    placing.inherited = {reports[1], go[0]};
    shim.reports = reports[0];
    shim.go = go[1];
    shim.lumo_ends[0] = reports[1];
    shim.lumo_ends[1] = go[0];
}

bool held(Terminal& terminal, const Shim& shim)
{
    for (auto until = patience_end(); std::chrono::steady_clock::now() < until;) {
        struct pollfd ready = {shim.reports, POLLIN, 0};
        if (poll(&ready, 1, 0) == 1) {
            char byte;
            return read(shim.reports, &byte, 1) == 1;
        }
        read_some(terminal, 1);
    }
    return false;
}

void let_go(const Shim& shim)
{
    write_all(shim.go, "g", 1);
}

std::string close_shim(Shim& shim)
{
    std::string reported;
    fcntl(shim.reports, F_SETFL, O_NONBLOCK);
    char bytes[256];
    for (ssize_t n; (n = read(shim.reports, bytes, sizeof bytes)) > 0;)
        reported.append(bytes, static_cast<size_t>(n));
    for (int fd : {shim.reports, shim.go, shim.lumo_ends[0], shim.lumo_ends[1]})
        close(fd);
    shim = Shim();
    return reported;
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

// The parent's pid in the process's line of /proc; -1 when it is gone.
static pid_t parent_of(pid_t pid)
{
    std::string line = read_file("/proc/" + std::to_string(pid) + "/stat");
    size_t name_end = line.rfind(')');
    if (name_end == std::string::npos)
        return -1;
    std::istringstream after(line.substr(name_end + 1));
    std::string state;
    pid_t parent = -1;
    after >> state >> parent;
    return parent;
}

// The program a process runs, by /proc; empty when it is gone.
static std::string program_of(pid_t pid)
{
    char path[PATH_MAX];
    ssize_t n = readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), path, sizeof path);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

// Whether the process descends from the forebear, or was left to the test.
static bool started_by(pid_t pid, pid_t forebear)
{
    for (int step = 0; step < 16 && pid > 1; step++) {
        pid = parent_of(pid);
        if (pid == forebear || pid == getpid())
            return true;
    }
    return false;
}

pid_t lumo_started_by(pid_t forebear)
{
    char* real = realpath(lumo_path().c_str(), nullptr);
    std::string lumo = real ? real : lumo_path();
    free(real);
    pid_t found = -1;
    wait_until([&] {
        DIR* processes = opendir("/proc");
        for (struct dirent* entry; processes && found < 0 && (entry = readdir(processes));) {
            pid_t pid = static_cast<pid_t>(std::strtol(entry->d_name, nullptr, 10));
            if (pid > 0 && program_of(pid) == lumo && started_by(pid, forebear))
                found = pid;
        }
        if (processes)
            closedir(processes);
        return found > 0;
    });
    return found;
}

int keys_waiting(const Terminal& terminal)
{
    int n = 0;
    if (ioctl(terminal.slave, FIONREAD, &n) != 0)
        return 0;
    return n;
}

std::string left_unread(const Terminal& terminal)
{
    int flags = fcntl(terminal.slave, F_GETFL);
    fcntl(terminal.slave, F_SETFL, flags | O_NONBLOCK);
    std::string unread;
    char bytes[256];
    for (ssize_t n; (n = read(terminal.slave, bytes, sizeof bytes)) > 0;)
        unread.append(bytes, static_cast<size_t>(n));
    fcntl(terminal.slave, F_SETFL, flags);
    return unread;
}
