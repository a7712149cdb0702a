// Running the built lumo in a child process: its files, keys, output and how it ended.
#include "tests/lib/run.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

std::string temp_folder()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base ? base : "/tmp") + "/lumo-test-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    return pattern;
}

void remove_folder(const std::string& folder)
{
    std::string command = "rm -rf '" + folder + "'";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("cannot remove " + folder);
}

std::string read_file(const std::string& path)
{
    std::ostringstream contents;
    contents << std::ifstream(path, std::ios::binary).rdbuf();
    return contents.str();
}

void write_file(const std::string& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary);
    file << bytes;
    if (!file)
        throw std::runtime_error("cannot write " + path);
}

std::string lumo_path()
{
    const char* path = std::getenv("LUMO");
    if (!path)
        throw std::runtime_error("LUMO names no program");
    return path;
}

// Built for another CPU, lumo is started by the emulator: without binfmt_misc the system runs
// no program of another CPU itself. lumo writes nothing to its standard error, and what the
// emulator writes there (qemu's "uncaught target signal 3 (Quit)" for a lumo ended by a
// Ctrl-Backslash) would reach a pseudo-terminal test's screen as if lumo had written it.
static void start_through_emulator(std::vector<char*>& argv)
{
#ifdef LUMO_EMULATOR
    static const char* const emulator[] = {LUMO_EMULATOR};
    for (const char* word : emulator)
        argv.push_back(const_cast<char*>(word));
    int nowhere = open("/dev/null", O_WRONLY);
    if (nowhere >= 0 && nowhere != 2) {
        dup2(nowhere, 2);
        close(nowhere);
    }
#else
    (void)argv;
#endif
}

void exec_lumo(const std::string& program, const std::vector<std::string>& args, char* const* envp)
{
    std::vector<char*> argv;
    start_through_emulator(argv);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execve(argv[0], argv.data(), envp);
    _exit(127);
}

// The test's environment with the changes, as "NAME=value" entries: made before the fork,
// since the child may not allocate.
static std::vector<std::string> changed_environment(const std::vector<Variable>& changes)
{
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; entry++) {
        std::string text = *entry;
        bool changed = false;
        for (const auto& change : changes)
            changed = changed || text.compare(0, text.find('='), change.name) == 0;
        if (!changed)
            entries.push_back(text);
    }
    for (const auto& change : changes)
        if (change.value)
            entries.push_back(std::string(change.name) + "=" + change.value);
    return entries;
}

int status_of(int wstatus)
{
    return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
}

int wait_child(pid_t child, int patience_ms, const std::function<void()>& meanwhile)
{
    int wstatus = 0;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(patience_ms);
    while (std::chrono::steady_clock::now() < until) {
        if (waitpid(child, &wstatus, WNOHANG) == child)
            return status_of(wstatus);
        if (meanwhile)
            meanwhile();
        else
            usleep(5000);
    }
    kill(child, SIGKILL);
    waitpid(child, &wstatus, 0);
    return -1;
}

// The bytes lumo has read through read calls so far, from /proc; -1 when unknown, as under
// an emulator, which reads the program's symbols and its own memory map besides.
static long bytes_read_by(pid_t pid)
{
    if (UNDER_EMULATOR)
        return -1;
    std::string io = read_file("/proc/" + std::to_string(pid) + "/io");
    size_t at = io.find("rchar: ");
    return at == std::string::npos ? -1 : std::stol(io.substr(at + 7));
}

// Polls until the file holds at least n bytes, or the patience is spent.
static void wait_for_size(const std::string& path, size_t n)
{
    struct stat st = {};
    for (int waited = 0; waited < PATIENCE_MS; waited += 5) {
        if (stat(path.c_str(), &st) == 0 && static_cast<size_t>(st.st_size) >= n)
            return;
        usleep(5000);
    }
}

// The child's side: standard input and output as the launch says, then lumo.
[[noreturn]] static void become_lumo(const Launch& launch, int keys_in, int out,
                                     const std::string& program, char* const* envp)
{
    dup2(keys_in, 0);
    if (launch.output == Output::closed)
        close(1);
    else
        dup2(out, 1);
    for (int fd = 3; fd < 1024; fd++)  // the test's own ends of the pipes must not stay open
        close(fd);
    if (!launch.folder.empty() && chdir(launch.folder.c_str()) != 0)
        _exit(126);
    if (launch.as_nobody &&
        (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
        _exit(126);
    exec_lumo(program, launch.args, envp);
}

// Reads from fd until n bytes have come or it ends.
static std::string read_bytes(int fd, size_t n)
{
    std::string got;
    char buffer[4096];
    while (got.size() < n) {
        ssize_t count = read(fd, buffer, std::min(sizeof buffer, n - got.size()));
        if (count <= 0)
            break;
        got.append(buffer, static_cast<size_t>(count));
    }
    return got;
}

std::string copy_anyone_may_run(const std::string& program, const std::string& folder)
{
    std::string copy = folder + "/lumo";
    write_file(copy, read_file(program));
    if (chmod(folder.c_str(), 0755) != 0 || chmod(copy.c_str(), 0755) != 0)
        throw std::runtime_error("cannot make " + copy + " runnable by anyone");
    return copy;
}

// Runs lumo as the launch says and gathers what it wrote, its status and its unread keys.
Outcome run_lumo(const Launch& launch)
{
    std::string work = temp_folder();  // for the output file
    std::string program = launch.as_nobody ? copy_anyone_may_run(lumo_path(), work) : lumo_path();
    std::string out_path = work + "/out";
    int keys_pipe[2], out_pipe[2] = {-1, -1};
    if (pipe(keys_pipe) != 0 || (launch.output != Output::file && pipe(out_pipe) != 0))
        throw std::runtime_error("pipe failed");
    int out = launch.output == Output::file
                  ? open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)
                  : out_pipe[1];
    if (launch.output == Output::reader_gone)
        close(out_pipe[0]);
    std::vector<std::string> environment = changed_environment(launch.environment);
    std::vector<char*> envp;
    envp.reserve(environment.size() + 1);
    for (auto& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    pid_t child = fork();
    if (child == 0)
        become_lumo(launch, keys_pipe[0], out, program, envp.data());
    close(out);
    Outcome result;
    if (launch.output == Output::reader_leaves) {
        result.output = read_bytes(out_pipe[0], launch.ready_bytes);
        close(out_pipe[0]);
    } else if (launch.output == Output::file && launch.ready_bytes) {
        wait_for_size(out_path, launch.ready_bytes);
        result.file_reads = bytes_read_by(child);
    }
    // The keys go in one write, from a thread, since the pipe holds less than a burst.
    std::string keys = launch.keys + launch.tail;
    std::atomic<bool> written{false};
    std::thread typist([&] {
        ssize_t done = write(keys_pipe[1], keys.data(), keys.size());
        (void)done;  // a short count shows in the unread keys
        if (launch.end_keys)
            close(keys_pipe[1]);
        written = true;
    });
    result.status = wait_child(child);
    fcntl(keys_pipe[0], F_SETFL, O_NONBLOCK);
    char buffer[4096];
    for (;;) {  // what is left, read until the typist is done and the pipe is empty
        ssize_t count = read(keys_pipe[0], buffer, sizeof buffer);
        if (count > 0)
            result.unread.append(buffer, static_cast<size_t>(count));
        else if (written)
            break;
    }
    typist.join();
    close(keys_pipe[0]);
    if (!launch.end_keys)
        close(keys_pipe[1]);
    if (launch.output == Output::file)
        result.output = read_file(out_path);
    remove_folder(work);
    return result;
}

Outcome run_lumo(const std::vector<std::string>& args, const std::string& keys)
{
    Launch launch;
    launch.args = args;
    launch.keys = keys;
    return run_lumo(launch);
}
