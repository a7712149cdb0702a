// Running the built lumo: keys in from a file, every byte out captured, the exit status.
#ifndef LUMO_TESTS_LIB_RUN_H
#define LUMO_TESTS_LIB_RUN_H

#include <string>
#include <vector>

struct Outcome {
    std::string output;
    int status;  // the exit status, or 128 + the signal that ended it
};

// A fresh folder for one test's files.
std::string temp_folder();
// Removes a folder that temp_folder made, with all in it.
void remove_folder(const std::string& folder);
// Writes bytes to a file.
void write_file(const std::string& path, const std::string& bytes);
// Reads a whole file.
std::string read_file(const std::string& path);
// The program under test, from the LUMO environment variable.
std::string lumo_path();
// In a child process: becomes the program with the arguments (status 127 when it cannot).
[[noreturn]] void exec_lumo(const std::string& program, const std::vector<std::string>& args);
// Runs lumo with the arguments, the keys as its standard input, and waits for it.
Outcome run_lumo(const std::vector<std::string>& args, const std::string& keys);

#endif
