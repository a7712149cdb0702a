// Running the built lumo in a child process: its files, keys, output and how it ended.
#ifndef LUMO_TESTS_LIB_RUN_H
#define LUMO_TESTS_LIB_RUN_H

#include <functional>
#include <string>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

// Whether lumo and the tests run under an emulator, as a build for another CPU has them run
// (LUMO_EMULATOR, from its toolchain): what the system counts or shows of lumo's process is
// then the emulator's work too.
#ifdef LUMO_EMULATOR
constexpr bool UNDER_EMULATOR = true;
#else
constexpr bool UNDER_EMULATOR = false;
#endif

// A fresh folder for one test's files.
std::string temp_folder();
// Removes a folder that temp_folder made, with all in it.
void remove_folder(const std::string& folder);
// Writes bytes to a file; throws when it cannot.
void write_file(const std::string& path, const std::string& bytes);
// Reads a whole file.
std::string read_file(const std::string& path);
// The program under test, from the LUMO environment variable.
std::string lumo_path();
// A copy of the program in the folder, which any user may enter: a user lumo runs as need not
// reach the build (a checkout in a folder that only its owner may enter, such as root's home).
std::string copy_anyone_may_run(const std::string& program, const std::string& folder);
// In a child process: becomes the program with the arguments (status 127 when it cannot), in
// the environment envp, the test's own by default; run by the emulator where there is one.
[[noreturn]] void exec_lumo(const std::string& program, const std::vector<std::string>& args,
                            char* const* envp = environ);

// How long a test waits for lumo to end before it counts as hanging.
constexpr int PATIENCE_MS = 20000;
// The status a shell would give for a wait status: the exit status, or 128 + the signal.
int status_of(int wstatus);
// Waits for the child to end, calling meanwhile between looks: its exit status, or 128 + the
// signal that ended it; -1 when it was still running after patience_ms (it is then killed).
int wait_child(pid_t child, int patience_ms = PATIENCE_MS,
               const std::function<void()>& meanwhile = nullptr);

// Where lumo's standard output goes.
enum class Output { file, closed, reader_gone, reader_leaves };

// A variable of lumo's environment as a launch changes it: set to value, or unset when value
// is nullptr.
struct Variable {
    const char* name;
    const char* value;
};

// How lumo is started. Keys come through a pipe in one write; the tail follows them in the
// same write and must be left unread after a Ctrl-C.
struct Launch {
    std::vector<std::string> args{};
    std::string keys{};
    std::string tail{};
    bool end_keys = true;  // close the keys' pipe after writing: the end of key input
    Output output = Output::file;
    std::string folder{};    // lumo's working folder; empty for the test's own
    bool as_nobody = false;  // drop root's rights, so that file modes count
    size_t ready_bytes = 0;  // output that shows lumo waiting for keys; reads counted then
    std::vector<Variable> environment{};  // changes to the test's environment, for lumo only
};

// What lumo did.
struct Outcome {
    std::string output;
    int status = -1;       // exit status, 128 + signal, -1 when it hung and was killed
    std::string unread;    // what lumo left of its key input
    long file_reads = -1;  // bytes lumo had read when it waited for keys (rchar), -1 unmeasured
};

// Runs lumo as the launch says and gathers what it wrote, its status and its unread keys.
Outcome run_lumo(const Launch& launch);
// Runs lumo with the arguments, the keys as its whole standard input.
Outcome run_lumo(const std::vector<std::string>& args, const std::string& keys);

#endif
