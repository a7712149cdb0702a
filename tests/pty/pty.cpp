// lumo on a pseudo-terminal of 80x25: keys typed into it, the screen's bytes read back.
#include "tests/pty/pty.h"

#include <cerrno>
#include <csignal>
#include <cstring>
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

Terminal start_on_terminal(const std::vector<std::string>& args, const Placing& placing)
{
    Terminal terminal;
    struct winsize size = {};
    size.ws_row = 25;
    size.ws_col = 80;
    if (openpty(&terminal.master, &terminal.slave, nullptr, nullptr, &size) != 0)
        throw std::runtime_error("openpty failed");
    terminal.initial = settings_of(terminal);
    std::string program = lumo_path();
    terminal.pid = fork();
    if (terminal.pid == 0) {
        struct rlimit no_core = {0, 0};  // SIGQUIT would otherwise leave a core file
        setrlimit(RLIMIT_CORE, &no_core);
        if (placing.session_leader) {
            setsid();
            ioctl(terminal.slave, TIOCSCTTY, 0);
        } else {
            setpgid(0, 0);
        }
        dup2(terminal.slave, 0);
        dup2(placing.output >= 0 ? placing.output : terminal.slave, 1);
        dup2(terminal.slave, 2);
        if (placing.output == -2)
            close(1);
        if (placing.output >= 0)
            close(placing.output);
        close(terminal.master);
        close(terminal.slave);
        exec_lumo(program, args);
    }
    return terminal;
}

void type_keys(Terminal& terminal, const std::string& keys)
{
    if (write(terminal.master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
        throw std::runtime_error("typing failed");
}

// Reads what is there within wait_ms; false when nothing came.
static bool read_some(Terminal& terminal, int wait_ms)
{
    struct pollfd ready = {terminal.master, POLLIN, 0};
    if (poll(&ready, 1, wait_ms) <= 0 || !(ready.revents & POLLIN))
        return false;
    char bytes[4096];
    ssize_t n = read(terminal.master, bytes, sizeof bytes);
    if (n <= 0)
        return false;
    terminal.seen.append(bytes, static_cast<size_t>(n));
    return true;
}

static bool ends_with(const std::string& bytes, const std::string& end)
{
    return bytes.size() >= end.size() &&
           bytes.compare(bytes.size() - end.size(), end.size(), end) == 0;
}

bool read_until(Terminal& terminal, const std::string& wanted)
{
    for (int waited = 0; waited < TERMINAL_PATIENCE_MS; waited += 10) {
        if (ends_with(terminal.seen, wanted))
            return true;
        read_some(terminal, 10);
    }
    return ends_with(terminal.seen, wanted);
}

int wait_for_end(Terminal& terminal)
{
    int status = wait_child(terminal.pid, TERMINAL_PATIENCE_MS, [&] { read_some(terminal, 5); });
    while (read_some(terminal, 0)) {
    }
    return status;
}

void close_terminal(Terminal& terminal)
{
    if (terminal.master >= 0)
        close(terminal.master);
    if (terminal.slave >= 0)
        close(terminal.slave);
    terminal.master = terminal.slave = -1;
}

struct termios settings_of(const Terminal& terminal)
{
    struct termios settings = {};
    if (tcgetattr(terminal.slave, &settings) != 0)
        throw std::runtime_error(std::string("tcgetattr: ") + std::strerror(errno));
    return settings;
}

bool same_settings(const struct termios& a, const struct termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
           cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}
