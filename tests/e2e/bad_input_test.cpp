// Bad input end to end: hostile files and names, floods of keys, and an output that is closed
// or whose reader has gone. Every case has one defined result, compared byte for byte.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tests/lib/bytes.h"
#include "tests/lib/cases.h"
#include "tests/lib/run.h"

namespace {

const std::string SPLIT = "split long line\r\n";
const std::string INCOMPLETE = "can't load complete file\r\n";
const std::string CANT_OPEN = "can't open file\r\n";
const std::string FAILED = "show() failed\r\n";
// How long a case may take before it counts as hanging.
constexpr int PATIENCE_MS = 20000;

// A text byte as the page shows it: control bytes other than tab, and 0x7F, as "?".
char shown(char byte)
{
    unsigned char b = static_cast<unsigned char>(byte);
    return (b < 0x20 && b != '\t') || b == 0x7F ? '?' : byte;
}

// The screen cleared and the first page of the lines drawn, cursor back at the top-left.
std::string first_page(const std::vector<std::string>& lines)
{
    std::string bytes = CUP(0, 0) + ED + CUP(0, 0);
    for (size_t row = 0; row < 25; row++) {
        bytes += (row ? NL : "") + EL;
        if (row == lines.size())
            return bytes + FAILED + CUP(0, 0);
        for (char byte : lines[row].substr(0, 80))
            bytes += shown(byte);
    }
    return bytes + CUP(0, 0);
}

// Where lumo's standard output goes.
enum class Output { file, closed, reader_gone, reader_leaves };

// How lumo is started. Keys come through a pipe in one write once lumo waits for keys;
// the tail follows them in the same write and must be left unread after a Ctrl-C.
struct Launch {
    std::vector<std::string> args{};
    std::string keys{};
    std::string tail{};
    bool end_keys = false;  // close the keys' pipe after writing: the end of key input
    Output output = Output::file;
    std::string folder{};    // lumo's working folder; empty for the test's own
    bool as_nobody = false;  // drop root's rights, so that file modes count
    size_t ready_bytes = 0;  // output that shows lumo waiting for keys; read counted then
};

struct Result {
    std::string output;
    int status = -1;       // exit status, 128 + signal, or -1 when it hung and was killed
    std::string unread;    // what lumo left of its key input
    long file_reads = -1;  // bytes lumo had read when it waited for keys (rchar), -1 unmeasured
};

// The bytes lumo has read through read calls so far, from /proc; -1 when unknown.
long bytes_read_by(pid_t pid)
{
    std::string io = read_file("/proc/" + std::to_string(pid) + "/io");
    size_t at = io.find("rchar: ");
    return at == std::string::npos ? -1 : std::stol(io.substr(at + 7));
}

// Waits for the child within the patience; its status as Result counts it.
int wait_status(pid_t child)
{
    int wstatus = 0;
    for (int waited = 0; waited < PATIENCE_MS; waited += 5) {
        if (waitpid(child, &wstatus, WNOHANG) == child)
            return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
        usleep(5000);
    }
    kill(child, SIGKILL);
    waitpid(child, &wstatus, 0);
    return -1;
}

// Polls until the file holds at least n bytes, or the patience is spent.
void wait_for_size(const std::string& path, size_t n)
{
    struct stat st = {};
    for (int waited = 0; waited < PATIENCE_MS; waited += 5) {
        if (stat(path.c_str(), &st) == 0 && static_cast<size_t>(st.st_size) >= n)
            return;
        usleep(5000);
    }
}

// The child's side: standard input and output as the launch says, then lumo.
[[noreturn]] void become_lumo(const Launch& launch, int keys_in, int out,
                              const std::string& program)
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
    exec_lumo(program, launch.args);
}

// Reads from fd until n bytes have come or it ends.
std::string read_bytes(int fd, size_t n)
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

// A copy of the program in the folder, which any user may enter: a user lumo runs as need not
// reach the build (a checkout in a folder that only its owner may enter, such as root's home).
std::string copy_anyone_may_run(const std::string& program, const std::string& folder)
{
    std::string copy = folder + "/lumo";
    write_file(copy, read_file(program));
    if (chmod(folder.c_str(), 0755) != 0 || chmod(copy.c_str(), 0755) != 0)
        throw std::runtime_error("cannot make " + copy + " runnable by anyone");
    return copy;
}

// Runs lumo as the launch says and gathers what it wrote, its status and its unread keys.
Result run(const Launch& launch)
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
    pid_t child = fork();
    if (child == 0)
        become_lumo(launch, keys_pipe[0], out, program);
    close(out);
    Result result;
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
    result.status = wait_status(child);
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

// The viewed file of a case.
struct FileSpec {
    enum Kind { plain, device, unreadable, odd_name } kind;
    std::string contents;  // the file's bytes; for a device, its path
};

FileSpec plain(const std::string& contents)
{
    return {FileSpec::plain, contents};
}

// Makes the case's file in the folder and returns the argument that names it.
std::string make_file(const FileSpec& wanted, const std::string& folder)
{
    // The name has spaces, a leading dash and escape bytes; lumo is started in the folder.
    static const std::string odd = "-n \x1B]0;x\x07 \x1B[2J name";
    switch (wanted.kind) {
    case FileSpec::plain: write_file(folder + "/file", wanted.contents); return folder + "/file";
    case FileSpec::device: return wanted.contents;
    case FileSpec::unreadable:
        write_file(folder + "/secret", wanted.contents);
        chmod(folder.c_str(), 0755);  // only the file's own mode keeps lumo out
        chmod((folder + "/secret").c_str(), 0);
        return folder + "/secret";
    case FileSpec::odd_name: write_file(folder + "/" + odd, wanted.contents); return odd;
    }
    return "";
}

// One case of the table: the file, the launch, and the one result it must have.
struct BadCase {
    const char* name;
    FileSpec file;
    Launch launch;
    std::string output;
    int status;
    std::string unread;
    bool in_folder = false;  // run lumo in the case's folder, the argument relative to it
};

void PrintTo(const BadCase& c, std::ostream* os)
{
    *os << c.name;
}

std::string bytes_from(int first, int last)
{
    std::string bytes;
    for (int b = first; first <= last ? b <= last : b >= last; b += first <= last ? 1 : -1)
        bytes += static_cast<char>(b);
    return bytes;
}

// Loading a file of NUL bytes that never ends: each 126 NULs give one empty line and its
// message, until the text holds 63489 bytes.
std::string endless_nuls()
{
    return repeat(63489, SPLIT) + INCOMPLETE + first_page(std::vector<std::string>(25));
}

// Every key code once, Ctrl-C last, over 30 lines: the movement keys act, the rest are shown.
BadCase all_keys()
{
    std::string keys, out;
    for (int code = 0; code < 256; code++) {
        if (code == 3)
            continue;
        keys += static_cast<char>(code);
        if (code == 1 || code == 23)
            continue;  // left and up at the top-left: nothing
        if (code == 4)
            out += CUF;
        else if (code == 24)
            out += CUD;
        else if (code >= 32 && code <= 126)
            out += static_cast<char>(code);
        else {
            char hex[8];
            (void)std::snprintf(hex, sizeof hex, "<%02X>", code);  // hex has room
            out += hex;
        }
    }
    return {"allkeys",
            plain(file_of(numbered(30))),
            {{}, keys + "\x03", "rest", false},
            first_page(numbered(30)) + out + "<03>",
            0,
            "rest"};
}

// 100 KB of keys typed ahead in one write: all handled, in order.
BadCase burst()
{
    std::string unit = "0123456789\x18\x17";
    size_t units = size_t{100} * 1024 / unit.size();
    return {"burst",
            plain(file_of(numbered(30))),
            {{}, repeat(units, unit) + "\x03", "rest", false},
            first_page(numbered(30)) + repeat(units, "0123456789" + CUD + CUU) + "<03>",
            0,
            "rest"};
}

const std::vector<BadCase>& bad_cases()
{
    static const std::vector<BadCase> all = [] {
        std::vector<std::string> a126(25, std::string(126, 'a'));
        std::string every = bytes_from(0, 255), downward = bytes_from(255, 0);
        std::vector<BadCase> list = {
            {"newlines",
             plain(std::string(40, '\n')),
             {{}, "\x03"},
             first_page(std::vector<std::string>(40)) + "<03>",
             0,
             ""},
            {"longline",
             plain(std::string(1 << 20, 'a') + "\n"),
             {{}, "\x03"},
             repeat(500, SPLIT) + INCOMPLETE + first_page(a126) + "<03>",
             0,
             ""},
            {"devzero",
             {FileSpec::device, "/dev/zero"},
             {{}, "\x03"},
             endless_nuls() + "<03>",
             0,
             ""},
            // 0x0D is dropped and 0x1A ends the file: the NUL empties the first line.
            {"bytes",
             plain(every),
             {{}, "\x03"},
             SPLIT + SPLIT + first_page({"", every.substr(11, 2) + every.substr(14, 12)}) + "<03>",
             0,
             ""},
            {"bytesrev",
             plain(downward),
             {{}, "\x03"},
             SPLIT + SPLIT + first_page({downward.substr(0, 126), downward.substr(126, 103)}) +
                 "<03>",
             0,
             ""},
            {"nuls",
             plain(std::string(1000, '\0')),
             {{}, "\x03"},
             repeat(8, SPLIT) + first_page(std::vector<std::string>(8)) + "<03>",
             0,
             ""},
            {"noperm",
             {FileSpec::unreadable, "hidden\n"},
             {{}, "\x03", "", false, Output::file, "", geteuid() == 0},
             CANT_OPEN + first_page({}) + "<03>",
             0,
             ""},
            // The name is opened as it is, from the file's own folder, and never echoed.
            {"oddname",
             {FileSpec::odd_name, "seen\n"},
             {{}, "\x03"},
             first_page({"seen"}) + "<03>",
             0,
             "",
             true},
            all_keys(),
            burst(),
            {"endkeys",
             plain(file_of(numbered(30))),
             {{}, "ab\x1B", "", true},
             first_page(numbered(30)) + "ab<1B>",
             0,
             ""},
            // With nothing to write to, lumo still takes every key up to Ctrl-C and ends well.
            {"closed",
             plain(file_of(numbered(30))),
             {{}, "abc\x18\x04\x03", "rest", false, Output::closed},
             "",
             0,
             "rest"},
            {"nopipe",
             plain(file_of(numbered(30))),
             {{}, "abc\x18\x04\x03", "rest", false, Output::reader_gone},
             "",
             0,
             "rest"},
            {"pipeleft",
             plain(file_of(numbered(30))),
             {{},
              "abc\x18\x04\x03",
              "rest",
              false,
              Output::reader_leaves,
              "",
              false,
              first_page(numbered(30)).size()},
             first_page(numbered(30)),
             0,
             "rest"},
        };
        return list;
    }();
    return all;
}

class BadInput : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadInput, HasItsOneDefinedResult)
{
    const BadCase& c = GetParam();
    std::string folder = temp_folder();
    Launch launch = c.launch;
    launch.args = {make_file(c.file, folder)};
    if (c.in_folder)
        launch.folder = folder;
    std::string path = c.in_folder ? folder + "/" + launch.args[0] : launch.args[0];
    bool own_file = path.compare(0, folder.size(), folder) == 0;
    std::string before = own_file ? read_file(path) : "";
    Result result = run(launch);
    if (launch.as_nobody && result.status == 126)
        GTEST_SKIP() << "cannot give up root's rights here, so a file mode cannot keep root out";
    EXPECT_BYTES(c.output, result.output);
    EXPECT_EQ(c.status, result.status);
    EXPECT_BYTES(c.unread, result.unread);
    if (own_file) {  // even when the file takes the place of a closed standard output
        EXPECT_BYTES(before, read_file(path));
    }
    remove_folder(folder);
}

INSTANTIATE_TEST_SUITE_P(Table, BadInput, ::testing::ValuesIn(bad_cases()),
                         [](const auto& test) { return std::string(test.param.name); });

// A file of 4 GiB, sparse, so nothing but holes after its head: loading stops at the fill
// limit, having read only a little more than the buffer's worth of the file.
TEST(BadInputReads, StopAtTheFillLimitOfAHugeFile)
{
    struct {
        const char* name;
        std::string head;  // the file's first bytes; the rest are holes, read as NULs
        std::string output;
        long least, most;  // the bytes read, the program's own start-up included
    } huge[] = {
        // Each 126 NULs give one empty line: 63489 lines are 7999614 bytes of the file.
        {"holes only", "", endless_nuls(), 63489L * 126, 63489L * 126 + 128L * 1024},
        {"lines, then holes", repeat(7000, "123456789\n"),
         INCOMPLETE + first_page(std::vector<std::string>(25, "123456789")), 6349L * 10,
         128L * 1024},
    };
    for (auto& h : huge) {
        std::string folder = temp_folder();
        std::string path = folder + "/huge";
        write_file(path, h.head);
        ASSERT_EQ(0, truncate(path.c_str(), 4LL << 30)) << h.name;
        Launch launch;
        launch.args = {path};
        launch.keys = "\x03";
        launch.ready_bytes = h.output.size();
        Result result = run(launch);
        EXPECT_BYTES(h.output + "<03>", result.output);
        EXPECT_EQ(0, result.status) << h.name;
        std::cout << h.name << ": " << result.file_reads << " bytes read\n";
        if (result.file_reads < 0)
            std::cout << "rchar not measurable here: " << h.name << "\n";
        else
            EXPECT_TRUE(result.file_reads >= h.least && result.file_reads <= h.most)
                << h.name << ": read " << result.file_reads << " bytes, expected " << h.least
                << " to " << h.most;
        remove_folder(folder);
    }
}

// /dev/urandom: the first 0x1A ends the text long before the buffer is full, so the result
// is a short text in split lines, never "can't load complete file". The bytes differ on
// every run, so the output is checked piece by piece.
TEST(BadInputRandom, EndsAtTheFirstEndOfFileByte)
{
    Launch launch;
    launch.args = {"/dev/urandom"};
    launch.keys = "\x03";
    Result result = run(launch);
    EXPECT_EQ(0, result.status);
    std::string out = result.output;
    size_t at = 0;
    while (out.compare(at, SPLIT.size(), SPLIT) == 0)
        at += SPLIT.size();
    std::string clear = CUP(0, 0) + ED + CUP(0, 0);
    ASSERT_EQ(0, out.compare(at, clear.size(), clear)) << "no screen clear after the messages";
    std::string page = out.substr(at + clear.size());
    std::string end = CUP(0, 0) + "<03>";
    ASSERT_GE(page.size(), end.size());
    EXPECT_BYTES(end, page.substr(page.size() - end.size()));
    page.resize(page.size() - end.size());
    // Between them, rows: each erased, then only bytes that are no control byte.
    for (size_t i = 0; i < page.size(); i++) {
        bool skipped = false;
        for (const std::string& piece : {EL, NL, FAILED}) {
            if (!skipped && page.compare(i, piece.size(), piece) == 0) {
                i += piece.size() - 1;
                skipped = true;
            }
        }
        if (skipped)
            continue;
        unsigned char b = static_cast<unsigned char>(page[i]);
        ASSERT_TRUE((b >= 0x20 && b != 0x7F) || b == '\t')
            << "control byte " << int(b) << " at " << i;
    }
}

}  // namespace
