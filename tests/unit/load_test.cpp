// Loading: the DOS text reading, the 126-character pieces, the messages, the buffer sizes.
#include <gtest/gtest.h>

#include "output/output.h"
#include "tests/lib/bytes.h"
#include "tests/lib/pages.h"
#include "tests/unit/fake_console.h"
#include "text/text.h"

namespace {

// Loads the contents as the file "f" and returns the messages written.
std::string load_contents(const std::string& contents)
{
    fake::files["f"] = contents;
    load("f");
    out_flush();
    return fake::output;
}

struct LoadCase {
    const char* name;
    std::string contents;
    std::string text;
    std::string messages;
};

TEST(Load, ReadsDosTextInPiecesOfAtMost126Characters)
{
    std::string x126(126, 'x'), x300(300, 'x');
    LoadCase cases[] = {
        {"empty file", "", "", ""},
        {"lines with newlines", "one\ntwo\n\n", "one\ntwo\n\n", ""},
        {"CR LF line ends become newlines", "one\r\ntwo\r\n", "one\ntwo\n", ""},
        {"CR-only line ends: one long line in pieces", repeat(20, "xxxxxxxxx\r"),
         x126 + "\n" + std::string(54, 'x') + "\n", SPLIT + SPLIT},
        {"carriage returns do not count toward the 126", repeat(125, "x\r") + "\n",
         std::string(125, 'x') + "\n", ""},
        {"0x1A inside a line ends the file there",
         "a\nb\x1A"
         "c\nd\n",
         "a\nb\n", SPLIT},
        {"0x1A at a line's start ends the file quietly",
         "a\n\x1A"
         "b\n",
         "a\n", ""},
        {"300 characters and a newline: 126, 126, 48", x300 + "\n",
         x126 + "\n" + x126 + "\n" + std::string(48, 'x') + "\n", SPLIT + SPLIT},
        {"300 characters without a newline: three messages", x300,
         x126 + "\n" + x126 + "\n" + std::string(48, 'x') + "\n", SPLIT + SPLIT + SPLIT},
        {"exactly 126 characters: an empty line follows", x126 + "\nz\n", x126 + "\n\nz\n", SPLIT},
        {"125 characters fit whole", std::string(125, 'x') + "\n", std::string(125, 'x') + "\n",
         ""},
        {"a last line without a newline gets one", "a\nb", "a\nb\n", SPLIT},
        {"a NUL cuts its piece", std::string("ab\0cd\nef\n", 9), "ab\nef\n", SPLIT},
        {"a NUL first in a line leaves an empty line", std::string("\0xyz\nq\n", 7), "\nq\n",
         SPLIT},
        {"a NUL loses the rest of a 126-character piece",
         std::string("a\0", 2) + std::string(200, 'y') + "\n", "a\n" + std::string(76, 'y') + "\n",
         SPLIT},
    };
    for (unsigned chunk : {1u << 20, 1u, 7u}) {
        for (auto& c : cases) {
            fake::reset();
            fake::read_chunk = chunk;
            EXPECT_BYTES(c.messages, load_contents(c.contents)) << c.name << ", reads of " << chunk;
            EXPECT_BYTES(c.text, std::string(text)) << c.name << ", reads of " << chunk;
            EXPECT_EQ(0, fake::open_files) << c.name;
        }
    }
}

TEST(Load, StopsAtTheFillLimitAfterAWholePiece)
{
    // 70000 characters in lines of 10: loading stops at the first line that takes the text
    // past 64512 - 1024 = 63488 characters, and keeps that line.
    fake::reset();
    std::string file = repeat(7000, "123456789\r\n");
    EXPECT_BYTES(INCOMPLETE, load_contents(file));
    EXPECT_EQ(TSIZE_MAX, tsize);
    EXPECT_BYTES(repeat(6349, "123456789\n"), std::string(text));

    // In a smaller buffer the limit moves with it; a long line's pieces still arrive whole.
    fake::reset();
    fake::alloc_limit = 4096;
    EXPECT_BYTES(repeat(25, SPLIT) + INCOMPLETE, load_contents(std::string(5000, 'x')));
    EXPECT_EQ(4096, tsize);
    EXPECT_EQ(repeat(25, std::string(126, 'x') + "\n"), std::string(text));
}

TEST(Load, SeeksTheBufferByDescendingSizes)
{
    fake::reset();
    fake::alloc_limit = 10000;
    load_contents("a\n");
    std::vector<unsigned> expected;
    for (unsigned size = 64512; size >= 9216; size -= 1024)
        expected.push_back(size);
    EXPECT_EQ(expected, fake::alloc_tries);
    EXPECT_EQ(9216, tsize);
    EXPECT_STREQ("a\n", text);

    fake::reset();
    fake::alloc_limit = 2048;  // the smallest size still serves
    EXPECT_EQ("", load_contents("a\n"));
    EXPECT_EQ(2048, tsize);
    EXPECT_EQ(62u, fake::alloc_tries.size());
}

TEST(Load, EndsSilentlyWithStatusOneWithoutABuffer)
{
    // The buffer is sought before an open failure is reported, so a missing file says nothing.
    for (bool file_exists : {true, false}) {
        fake::reset();
        fake::alloc_limit = 2047;
        if (file_exists)
            fake::files["f"] = "a\n";
        int status = -1;
        try {
            load("f");
        } catch (const fake::Exit& exit) {
            status = exit.status;
        }
        out_flush();
        EXPECT_EQ(1, status);
        EXPECT_EQ("", fake::output);
        EXPECT_EQ(62u, fake::alloc_tries.size());
        EXPECT_EQ(2048u, fake::alloc_tries.back());
    }
}

TEST(Load, ReportsAFileThatCannotBeOpened)
{
    fake::reset();
    load("missing");
    out_flush();
    EXPECT_EQ(CANT_OPEN, fake::output);
    EXPECT_STREQ("", text);
    EXPECT_EQ(TSIZE_MAX, tsize);
}

TEST(Load, KeepsTheLinesBeforeAReadError)
{
    struct {
        long error_at;
        const char* text;
    } const cases[] = {{0, ""}, {4, "abc\n"}, {5, "abc\n"}, {9, "abc\ndefg\n"}};
    for (const auto& c : cases) {
        fake::reset();
        fake::read_chunk = 3;
        fake::read_error_at = c.error_at;
        EXPECT_EQ("", load_contents("abc\ndefg\nhij\n")) << c.error_at;
        EXPECT_STREQ(c.text, text) << c.error_at;
        EXPECT_EQ(0, fake::open_files);
    }
}

}  // namespace
