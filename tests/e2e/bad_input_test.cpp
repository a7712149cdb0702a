// Bad input end to end: hostile files and names, floods of keys, and an output that is closed
// or whose reader has gone. Every case has one defined result, compared byte for byte.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/lib/bytes.h"
#include "tests/lib/cases.h"
#include "tests/lib/run.h"

namespace {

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
    int status = 0;
    std::string unread{};
    bool in_folder = false;  // run lumo in the case's folder, the argument relative to it

    // The same case with keys after the Ctrl-C, which lumo must leave unread.
    BadCase leaving(const std::string& tail) const
    {
        BadCase c = *this;
        c.launch.tail = c.unread = tail;
        c.launch.end_keys = false;
        return c;
    }
    // The same case with lumo's output sent elsewhere; ready is the output read before the
    // reader leaves.
    BadCase writing_to(Output to, size_t ready = 0) const
    {
        BadCase c = *this;
        c.launch.output = to;
        c.launch.ready_bytes = ready;
        return c;
    }
    // The same case run without root's rights, when the test has them.
    BadCase as_nobody() const
    {
        BadCase c = *this;
        c.launch.as_nobody = geteuid() == 0;
        return c;
    }
    // The same case run from the file's own folder, naming the file as it is.
    BadCase from_its_folder() const
    {
        BadCase c = *this;
        c.in_folder = true;
        return c;
    }
};

// lumo views the file and is given the keys; it must write exactly the output and end with
// status 0.
BadCase viewing(const char* name, const FileSpec& file, const std::string& keys,
                const std::string& output)
{
    Launch launch;
    launch.keys = keys;
    return {name, file, launch, output};
}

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
    return viewing("allkeys", plain(file_of(numbered(30))), keys + "\x03",
                   first_page(numbered(30)) + out + "<03>")
        .leaving("rest");
}

// 100 KB of keys typed ahead in one write: all handled, in order.
BadCase burst()
{
    std::string unit = "0123456789\x18\x17";
    size_t units = size_t{100} * 1024 / unit.size();
    return viewing("burst", plain(file_of(numbered(30))), repeat(units, unit) + "\x03",
                   first_page(numbered(30)) + repeat(units, "0123456789" + CUD + CUU) + "<03>")
        .leaving("rest");
}

// The bytes with each one 0x80..0x9F as "?".
std::string c1_as_question(std::string bytes)
{
    for (char& byte : bytes)
        if ((static_cast<unsigned char>(byte) & 0xE0) == 0x80)
            byte = '?';
    return bytes;
}

const std::vector<BadCase>& bad_cases()
{
    static const std::vector<BadCase> all = [] {
        std::vector<std::string> a126(25, std::string(126, 'a'));
        std::string every = bytes_from(0, 255), downward = bytes_from(255, 0);
        std::string lines = file_of(numbered(30)), keys = "abc\x18\x04\x03";
        return std::vector<BadCase>{
            viewing("newlines", plain(std::string(40, '\n')), "\x03",
                    first_page(std::vector<std::string>(40)) + "<03>"),
            viewing("longline", plain(std::string(1 << 20, 'a') + "\n"), "\x03",
                    repeat(500, SPLIT) + INCOMPLETE + first_page(a126) + "<03>"),
            viewing("devzero", {FileSpec::device, "/dev/zero"}, "\x03", endless_nuls() + "<03>"),
            // 0x0D is dropped and 0x1A ends the file: the NUL empties the first line.
            viewing("bytes", plain(every), "\x03",
                    SPLIT + SPLIT +
                        first_page({"", as_shown(every.substr(11, 2) + every.substr(14, 12))}) +
                        "<03>"),
            // Falling bytes hold no UTF-8 sequence: each 0x80..0x9F would be a C1 control.
            viewing("bytesrev", plain(downward), "\x03",
                    SPLIT + SPLIT +
                        first_page({as_shown(c1_as_question(downward.substr(0, 126))),
                                    as_shown(c1_as_question(downward.substr(126, 103)))}) +
                        "<03>"),
            viewing("nuls", plain(std::string(1000, '\0')), "\x03",
                    repeat(8, SPLIT) + first_page(std::vector<std::string>(8)) + "<03>"),
            viewing("noperm", {FileSpec::unreadable, "hidden\n"}, "\x03",
                    CANT_OPEN + first_page({}) + "<03>")
                .as_nobody(),
            // The name is opened as it is, from the file's own folder, and never echoed.
            viewing("oddname", {FileSpec::odd_name, "seen\n"}, "\x03",
                    first_page({"seen"}) + "<03>")
                .from_its_folder(),
            all_keys(),
            burst(),
            viewing("endkeys", plain(lines), "ab\x1B", first_page(numbered(30)) + "ab<1B>"),
            // With nothing to write to, lumo still takes every key up to Ctrl-C and ends well.
            viewing("closed", plain(lines), keys, "").leaving("rest").writing_to(Output::closed),
            viewing("nopipe", plain(lines), keys, "")
                .leaving("rest")
                .writing_to(Output::reader_gone),
            viewing("pipeleft", plain(lines), keys, first_page(numbered(30)))
                .leaving("rest")
                .writing_to(Output::reader_leaves, first_page(numbered(30)).size()),
        };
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
    Outcome result = run_lumo(launch);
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
        Outcome result = run_lumo(launch);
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
    Outcome result = run_lumo(launch);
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
        for (const std::string& piece : {EL, NL, SHOW_FAILED}) {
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
