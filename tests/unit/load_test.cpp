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

// Short lines of about bytes bytes, most of them 8 bytes long: text that the loader copies
// whole turns of at a time, 128 bytes of it, and that puts what follows at any offset of a turn.
std::string short_lines(size_t bytes)
{
    std::string lines = repeat(bytes / 8, "1234567\n");
    if (bytes % 8 != 0)
        lines += std::string(bytes % 8 - 1, 'q') + "\n";
    return lines;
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

TEST(Load, AppliesEachRuleWhereverItsByteFallsInTheWordsRead)
{
    // The plain bytes are copied a word at a time, two words a turn, so each rule byte is
    // put at every offset of a turn and of the bytes after the last whole turn (on a 4- and
    // an 8-byte word), as the last byte of a read and first of the next, and as the file's
    // last byte.
    struct Rule {
        const char* name;
        char byte;
        std::string line_end;  // the text for "a" * k, the byte, then a newline
        std::string file_end;  // the text for "a" * k and the byte at the file's end
        bool split;            // whether "a" * k, the byte and the newline give the message
    };
    auto cases = [](const std::string& a) {
        bool any = !a.empty();
        return std::vector<Rule>{
            {"CR is dropped", '\r', a + "\n", any ? a + "\n" : "", false},
            {"LF ends the line", '\n', a + "\n\n", a + "\n", false},
            {"0x1A ends the file", '\x1A', any ? a + "\n" : "", any ? a + "\n" : "", any},
            {"NUL cuts the piece", '\0', a + "\n", a + "\n", true},
            {"0x01 is kept", '\x01', a + "\x01\n", a + "\x01\n", false},
            {"ESC, above the rules, is kept", '\x1B', a + "\x1B\n", a + "\x1B\n", false},
            {"0x9B, which the quick test passes on, is kept", '\x9B', a + "\x9B\n", a + "\x9B\n",
             false},
        };
    };
    std::vector<unsigned> offsets;
    for (unsigned k = 0; k <= 33; k++)
        offsets.push_back(k);
    for (unsigned k = 100; k <= 124; k++)
        offsets.push_back(k);  // near the piece's 126: the turns no longer fit
    for (unsigned k : offsets) {
        std::string a(k, 'a');
        for (const Rule& rule : cases(a)) {
            std::string at_end = a + rule.byte, in_line = at_end + "\n";
            bool end_split = rule.byte != '\n' && !rule.file_end.empty();
            for (unsigned chunk : {1u << 20, k + 1, k == 0 ? 1u : k}) {
                fake::reset();
                fake::read_chunk = chunk;
                std::string what = std::string(rule.name) + " after " + std::to_string(k) +
                                   " bytes, reads of " + std::to_string(chunk);
                EXPECT_BYTES(rule.split ? SPLIT : "", load_contents(in_line)) << what;
                EXPECT_BYTES(rule.line_end, std::string(text)) << what;
                fake::reset();
                fake::read_chunk = chunk;
                EXPECT_BYTES(end_split ? SPLIT : "", load_contents(at_end)) << what << ", file end";
                EXPECT_BYTES(rule.file_end, std::string(text)) << what << ", file end";
            }
        }
    }
}

TEST(Load, AppliesEachRuleWhereverItsByteFallsInTheTurnsRead)
{
    // Every byte value, after two turns of short lines and then 0 to 127 bytes of them, so at
    // every offset of a turn and of each 16-byte vector in it, with 40 characters after it on
    // its line (what a NUL cuts reaches into the next turn) and a turn of lines after that;
    // read whole, and in reads of 200 bytes, where a turn crosses the reads.
    std::string rest = std::string(40, 'd') + "\n", tail = short_lines(256);
    for (unsigned extra = 0; extra < 128; extra++) {
        std::string before = short_lines(256 + extra);
        for (unsigned value = 0; value < 256; value++) {
            char byte = static_cast<char>(value);
            std::string kept = before + "abc" + byte + rest + tail, messages;
            if (byte == '\r')
                kept = before + "abc" + rest + tail;
            if (byte == '\x1A')
                kept = before + "abc\n", messages = SPLIT;
            if (byte == '\0')
                kept = before + "abc\n" + tail, messages = SPLIT;
            if (byte == '\n')
                kept = before + "abc\n" + rest + tail;
            for (unsigned chunk : {1u << 20, 200u}) {
                fake::reset();
                fake::read_chunk = chunk;
                std::string what = "byte " + std::to_string(value) + " after " +
                                   std::to_string(256 + extra) + " bytes, reads of " +
                                   std::to_string(chunk);
                EXPECT_BYTES(messages, load_contents(before + "abc" + byte + rest + tail)) << what;
                EXPECT_BYTES(kept, std::string(text)) << what;
            }
        }
    }
}

TEST(Load, SplitsALongLineWhereverItFallsInTheTurnsRead)
{
    // Lines from just short of the 126 characters to twice them, after short lines that put
    // them at every offset of a turn, with short lines after them: turns of lines are copied
    // whole only while no piece in them can reach its 126th character.
    std::string tail = short_lines(256), words = repeat(40, "ab\tcd ef ");
    for (unsigned length : {95u, 96u, 111u, 112u, 125u, 126u, 127u, 200u, 251u, 252u, 253u}) {
        std::string line = words.substr(0, length), pieces, messages;
        size_t at = 0;
        for (; length - at >= LONGEST_LINE; at += LONGEST_LINE) {
            pieces += line.substr(at, LONGEST_LINE) + "\n";
            messages += SPLIT;
        }
        pieces += line.substr(at) + "\n";
        for (unsigned extra = 0; extra < 128; extra++) {
            std::string before = short_lines(256 + extra);
            for (unsigned chunk : {1u << 20, 300u}) {
                fake::reset();
                fake::read_chunk = chunk;
                std::string what = std::to_string(length) + " characters after " +
                                   std::to_string(256 + extra) + " bytes, reads of " +
                                   std::to_string(chunk);
                EXPECT_BYTES(messages, load_contents(before + line + "\n" + tail)) << what;
                EXPECT_BYTES(before + pieces + tail, std::string(text)) << what;
            }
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

    // Lines ended by a newline alone are copied whole turns at a time; the limit, 1024 bytes
    // into the smallest buffer, falls at every offset of a turn, and still after a whole line.
    for (unsigned extra = 0; extra < 128; extra++) {
        fake::reset();
        fake::alloc_limit = 2048;
        std::string before = short_lines(extra), lines = repeat(200, "123456789\n");
        size_t kept = 1025 - before.size() + 9;  // the line that passes 1024 bytes, whole
        kept -= kept % 10;
        EXPECT_BYTES(INCOMPLETE, load_contents(before + lines)) << extra;
        EXPECT_BYTES(before + lines.substr(0, kept), std::string(text)) << extra;
    }
}

TEST(Load, AppliesEachRuleToThePieceThatReachesTheFillLimit)
{
    // In the smallest buffer loading stops at the first piece that takes the text past
    // 2048 - 1024 bytes; 1020 bytes of lines come first, then a piece with a rule byte.
    std::string before = repeat(102, "123456789\n");
    struct {
        const char* name;
        char byte;
        std::string kept;  // the text after the 1020 bytes
        std::string messages;
    } const cases[] = {
        {"CR: the piece passes the limit", '\r', "abcd\n", INCOMPLETE},
        {"LF: the second line passes it", '\n', "ab\ncd\n", INCOMPLETE},
        {"NUL: the cut piece does not, the next does", '\0', "ab\ntail\n", SPLIT + INCOMPLETE},
        {"0x1A: the file ends first", '\x1A', "ab\n", SPLIT},
    };
    for (const auto& c : cases) {
        for (unsigned chunk : {1u << 20, 1023u, 7u}) {  // 1023: the rule byte ends a read
            fake::reset();
            fake::alloc_limit = 2048;
            fake::read_chunk = chunk;
            std::string file = before + "ab" + c.byte + "cd\ntail\n";
            EXPECT_BYTES(c.messages, load_contents(file)) << c.name << ", reads of " << chunk;
            EXPECT_BYTES(before + c.kept, std::string(text)) << c.name << ", reads of " << chunk;
        }
    }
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

    // After whole turns of lines copied at once, the line that the failed read cuts is lost
    // too: reads of 256 bytes of 10-byte lines, the second or the third failing.
    std::string lines = repeat(60, "123456789\n");
    for (long error_at : {256L, 512L}) {
        fake::reset();
        fake::read_chunk = 256;
        fake::read_error_at = error_at;
        EXPECT_EQ("", load_contents(lines)) << error_at;
        EXPECT_BYTES(lines.substr(0, static_cast<size_t>(error_at - error_at % 10)),
                     std::string(text))
            << error_at;
    }
}

}  // namespace
