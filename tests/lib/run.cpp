// Running the built lumo: keys in from a file, every byte out captured, the exit status.
#include "tests/lib/run.h"

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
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
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string lumo_path()
{
    const char* path = std::getenv("LUMO");
    if (!path)
        throw std::runtime_error("LUMO names no program");
    return path;
}

void exec_lumo(const std::string& program, const std::vector<std::string>& args)
{
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
}

Outcome run_lumo(const std::vector<std::string>& args, const std::string& keys)
{
    std::string folder = temp_folder();
    write_file(folder + "/keys", keys);
    std::string program = lumo_path();
    pid_t child = fork();
    if (child == 0) {
        int in = open((folder + "/keys").c_str(), O_RDONLY);
        int out = open((folder + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(in, 0);
        dup2(out, 1);
        exec_lumo(program, args);
    }
    int wstatus = 0;
    waitpid(child, &wstatus, 0);
    std::string output = read_file(folder + "/out");
    remove_folder(folder);
    int status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    return {output, status};
}
