// The cursor and key-code templates and the page redraw, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>

#include "control/control.h"
#include "output/output.h"
#include "screen/screen.h"
#include "tests/lib/bytes.h"
#include "tests/lib/pages.h"
#include "tests/unit/fake_console.h"
#include "text/text.h"

namespace {

// Rows and columns go in counted from 0 and come out counted from 1, padded to two digits: (8, 8)
// gives 09;09 and the bottom right corner (24, 79) gives 25;80.
TEST(SetCursor, WritesTwoDigitRowAndColumnCountedFromOne)
{
    // One reset serves the whole table, because written() empties the output before it runs each
    // call.
    fake::reset();
    struct {
        short y, x;
        const char* bytes;
    } const cases[] = {
        {0, 0, "\033[01;01H"},   {8, 8, "\033[09;09H"},   {9, 9, "\033[10;10H"},
        {24, 79, "\033[25;80H"}, {12, 40, "\033[13;41H"}, {0, 79, "\033[01;80H"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.bytes, fake::written([&] { setCursor(c.y, c.x); })) << c.y << "," << c.x;
}

// The code always comes out as two digits, high one first: 10 is padded to 0A, and 171 = 10 * 16 +
// 11 gives AB.
TEST(Hexputs, WritesUpperCaseCodeInAngleBrackets)
{
    fake::reset();
    struct {
        short code;
        const char* bytes;
    } const cases[] = {
        {0, "<00>"},   {3, "<03>"},   {9, "<09>"},   {10, "<0A>"},  {27, "<1B>"},
        {127, "<7F>"}, {160, "<A0>"}, {171, "<AB>"}, {255, "<FF>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.bytes, fake::written([&] { hexputs(c.code); })) << c.code;
}

// One page to draw: the text, the view and cursor set before show() runs, and the exact bytes it
// must write. scry and scrx are the text line and column at the window's top left; cury and curx
// are the screen position the cursor must end on.
struct ShowCase {
    const char* name;
    std::string text;
    short scry, scrx, cury, curx;
    std::string bytes;
};

TEST(Show, DrawsThePageOrReportsWhereTheTextRunsOut)
{
    std::string wide;  // one line of text columns 0..129, as letters cycling a..z
    // 130 columns reach past both sides of a window at column 48, which ends at column 127. The
    // cycling letters make a shift by one column visible: column 48 holds w (48 % 26 = 22), column
    // 127 holds x.
    for (int i = 0; i < 130; i++)
        wide += static_cast<char>('a' + i % 26);
    ShowCase cases[] = {
        {"exactly 25 lines: no newline after the last row", file_of(numbered(25)), 0, 0, 0, 0,
         drawn_page(numbered(25)) + CUP(0, 0)},
        {"more lines than rows: 25 rows only", file_of(numbered(40)), 0, 0, 0, 0,
         drawn_page(numbered(25)) + CUP(0, 0)},
        {"3 lines: row 3 erased and the failure written there", file_of(numbered(3)), 0, 0, 5, 7,
         CUP(0, 0) + EL + "line 0" + NL + EL + "line 1" + NL + EL + "line 2" + NL + EL +
             SHOW_FAILED + CUP(5, 7)},
        {"empty text: failure at the top-left", "", 0, 0, 0, 0,
         CUP(0, 0) + EL + SHOW_FAILED + CUP(0, 0)},
        {"scry 10 of 40 lines", file_of(numbered(40)), 10, 0, 24, 3,
         drawn_page(numbered(40), 10) + CUP(24, 3)},
        {"exactly scry + 24 lines: failure on the bottom row", file_of(numbered(30)), 6, 0, 24, 0,
         drawn_page(numbered(30), 6) + CUP(24, 0)},
        {"scry at the last line's end: nothing skipped past the text", file_of(numbered(3)), 3, 0,
         24, 0, CUP(0, 0) + EL + SHOW_FAILED + CUP(24, 0)},
        {"scry beyond the text: only the failure and the cursor", file_of(numbered(3)), 4, 0, 24, 0,
         SHOW_FAILED + CUP(24, 0)},
        {"scrx 48 shows text columns 48 to 127", wide + "\n" + file_of(numbered(24)), 0, 48, 0, 79,
         drawn_page([&] {
             std::vector<std::string> rows(25);  // the short lines show nothing at column 48
             // 80 characters from column 48; the line's last two, columns 128 and 129, fall
             // outside the window.
             rows[0] = wide.substr(48, 80);
             return rows;
         }()) +
             CUP(0, 79)},
        {"a line of exactly 80 columns is followed straight by its newline",
         std::string(80, 'x') + "\n" + file_of(numbered(24)), 0, 0, 0, 0,
         drawn_page([] {
             auto rows = numbered(24);
             rows.insert(rows.begin(), std::string(80, 'x'));
             return rows;
         }()) +
             CUP(0, 0)},
        {"a line shorter than scrx is still erased",
         "ab\n" + std::string(30, 'y') + "\n" + file_of(numbered(23)), 0, 20, 0, 0,
         drawn_page([] {
             // Row 0 stays empty because "ab" ends before column 20, and the numbered lines are
             // shorter than that too.
             std::vector<std::string> rows(25);
             // 30 characters less the 20 left of the window.
             rows[1] = std::string(10, 'y');
             return rows;
         }()) +
             CUP(0, 0)},
        {"control bytes as ?, a tab as a space",
         std::string("a\033[31mb\tc\x7f\x01\x1f\n") + file_of(numbered(24)), 0, 0, 0, 0,
         drawn_page([] {
             // Only the ESC byte itself is replaced, so the rest of its sequence, [31m, stays as
             // plain text. Each control byte takes one column, which keeps the columns in step
             // with the text's bytes.
             auto rows = numbered(24);
             rows.insert(rows.begin(), std::string("a?[31mb c???"));
             return rows;
         }()) +
             CUP(0, 0)},
        {"tabs as spaces, one column each as before", "\t\tx\t\ty\n" + file_of(numbered(24)), 0, 1,
         0, 0,
         drawn_page([] {
             // At scrx 1 each numbered line loses its first letter, hence the "ine " prefix, and
             // the first line loses one of its two leading tabs.
             auto rows = numbered(24, "ine ");
             rows.insert(rows.begin(), std::string(" x  y"));
             return rows;
         }()) +
             CUP(0, 0)},
        {"a C1 pair cut by the window's edge: its visible half still as ?",
         "\xC2\x9B"
         "2J\n" +
             std::string(80, 'x') + "\xC2\x9B" + "tail\n" + std::string(79, 'y') + "\xC2\x9B\n" +
             file_of(numbered(22)),
         0, 1, 0, 0,
         drawn_page([] {
             // Each insert goes to the front, so the rows are built from the third up to the
             // first. The window covers columns 1 to 80: the first line starts on the pair's
             // second byte, the second has only the pair's first byte in column 80, and the third
             // fits both in columns 79 and 80.
             auto rows = numbered(22, "ine ");
             rows.insert(rows.begin(), std::string(78, 'y') + "??");
             rows.insert(rows.begin(), std::string(79, 'x') + "?");
             rows.insert(rows.begin(), std::string("?2J"));
             return rows;
         }()) +
             CUP(0, 0)},
    };
    for (auto& c : cases) {
        // The reset must come before the text and the view are set, since it clears the text
        // pointer and puts scry, scrx, cury and curx back to 0.
        fake::reset();
        fake::use_text(c.text);
        scry = c.scry, scrx = c.scrx, cury = c.cury, curx = c.curx;
        EXPECT_BYTES(c.bytes, fake::written(show)) << c.name;
        // show() must not pull the view back into the text: scry 4 on a 3-line text is still 4
        // afterwards.
        EXPECT_EQ(c.scry, scry) << c.name;
    }
}

// The largest page that control.h holds the output's size to is the true one: every row full
// and the text running out on the last, the message there, and the cursor.
TEST(Show, WritesAtMostTheBytesTheOutputIsSizedFor)
{
    fake::reset();
    std::string full_rows;
    for (int r = 0; r < ROWS; r++)
        full_rows += std::string(100, 'x') + (r + 1 < ROWS ? "\n" : "");
    fake::use_text(full_rows);
    scry = scrx = 0, cury = 24, curx = 79;
    std::string page = fake::written(show);
    EXPECT_EQ(SHOW_BYTES_MOST, page.size());
    EXPECT_BYTES(SHOW_FAILED + CUP(24, 79), page.substr(page.size() - SHOW_FAILED.size() - 8));
}

// Whether the page has its rule for UTF-8 terminals. Built without it, as the DOS program is,
// a UTF-8 terminal is given what a code-page console is.
#if defined(LUMO_UTF8_RULE) && LUMO_UTF8_RULE == 0
constexpr bool UTF8_RULE_BUILT = false;
#else
constexpr bool UTF8_RULE_BUILT = true;
#endif

// A row of the page whose line holds the bytes 0x80..0xFF, seen from column scrx: what a
// UTF-8 terminal is given and what a code-page console is.
struct HighBytes {
    const char* name;
    // Held without its newline, which the test adds.
    std::string line;
    short scrx;
    std::string utf8, code_page;  // the row's visible bytes
};

TEST(Show, ShowsBytes80To9FOutsideAValidUtf8SequenceAsQuestionMarkOnAUtf8Terminal)
{
    std::string x77(77, 'x'), x78(78, 'x'), x79(79, 'x');
    const HighBytes cases[] = {
        {"lone bytes: 0x80 to 0x9F as ?, from 0xA0 as they are",
         "a\x80"
         "b\x9F"
         "c\xA0"
         "d\xFF",
         0,
         "a?b?c\xA0"
         "d\xFF",
         "a\x80"
         "b\x9F"
         "c\xA0"
         "d\xFF"},
        {"2-byte sequences whole", "\xC3\xA9 \xC3\x80 \xC4\x9F \xDF\xBF", 0,
         "\xC3\xA9 \xC3\x80 \xC4\x9F \xDF\xBF", "\xC3\xA9 \xC3\x80 \xC4\x9F \xDF\xBF"},
        {"3-byte sequences whole", "\xE2\x82\xAC \xE2\x80\x9C \xED\x9F\xBF", 0,
         "\xE2\x82\xAC \xE2\x80\x9C \xED\x9F\xBF", "\xE2\x82\xAC \xE2\x80\x9C \xED\x9F\xBF"},
        {"a 4-byte sequence whole", "\xF0\x9F\x98\x80!", 0, "\xF0\x9F\x98\x80!",
         "\xF0\x9F\x98\x80!"},
        {"the UTF-8 form of a C1 control as ??, on every console",
         "a\xC2\x9B"
         "2J\xC2\x80\xC2\x9F"
         "b\xC2\xA0\xC2\xC2\x9D\xC2\x7F\xC2",
         0, "a??2J????b\xC2\xA0\xC2??\xC2?\xC2", "a??2J????b\xC2\xA0\xC2??\xC2?\xC2"},
        {"cut by the right edge after the lead", x79 + "\xE2\x82\xAC", 0, x79 + "\xE2",
         x79 + "\xE2"},
        {"cut by the right edge inside a 3-byte sequence", x78 + "\xE2\x82\xAC", 0, x78 + "\xE2?",
         x78 + "\xE2\x82"},
        {"cut by the right edge inside a 4-byte sequence", x77 + "\xF0\x9F\x98\x80", 0,
         x77 + "\xF0??", x77 + "\xF0\x9F\x98"},
        {"cut by the left edge after the lead",
         "\xE2\x82\xAC"
         "z",
         1, "?\xACz", "\x82\xACz"},
        {"cut by the left edge, one byte left",
         "\xE2\x82\xAC"
         "z",
         2, "\xACz", "\xACz"},
        {"a 4-byte sequence cut by the left edge", "\xF0\x9F\x98\x80z", 1, "???z", "\x9F\x98\x80z"},
        {"a 4-byte sequence cut by the left edge, one byte left", "\xF0\x9F\x98\x80z", 3, "?z",
         "\x80z"},
        {"overlong forms are not valid",
         "\xC0\x80 \xC1\x9F \xE0\x9F\x80 \xE0\x80\x80 \xF0\x8F\x80\x80", 0,
         "\xC0? \xC1? \xE0?? \xE0?? \xF0???",
         "\xC0\x80 \xC1\x9F \xE0\x9F\x80 \xE0\x80\x80 \xF0\x8F\x80\x80"},
        {"surrogates are not valid", "\xED\xA0\x80 \xED\xBF\x9F", 0, "\xED\xA0? \xED\xBF?",
         "\xED\xA0\x80 \xED\xBF\x9F"},
        {"past U+10FFFF is not valid", "\xF4\x90\x80\x80 \xF5\x80 \xF4\x8F\xBF\xBF", 0,
         "\xF4??? \xF5? \xF4\x8F\xBF\xBF", "\xF4\x90\x80\x80 \xF5\x80 \xF4\x8F\xBF\xBF"},
        {"a sequence ended early, a stray byte after a whole one",
         "\xE2\x82z \xE2\xE2\x82\xAC \xC3\xA9\x85", 0, "\xE2?z \xE2\xE2\x82\xAC \xC3\xA9?",
         "\xE2\x82z \xE2\xE2\x82\xAC \xC3\xA9\x85"},
    };
    for (const auto& c : cases) {
        for (Charset charset : {Charset::utf8, Charset::code_page}) {
            fake::reset();
            fake::charset = charset;
            fake::use_text(c.line + "\n" + file_of(numbered(24)));
            scrx = c.scrx;
            bool utf8 = charset == Charset::utf8;
            std::vector<std::string> rows = {utf8 && UTF8_RULE_BUILT ? c.utf8 : c.code_page};
            for (const std::string& line : numbered(24))
                rows.push_back(line.substr(std::min<size_t>(line.size(), c.scrx)));
            EXPECT_BYTES(drawn_page(rows) + CUP(0, 0), fake::written(show))
                << c.name << (utf8 ? ", UTF-8 terminal" : ", code-page console");
        }
    }
}

TEST(Show, OnAnEightBitTerminalShowsEveryByte80To9FAsQuestionMark)
{
    fake::reset();
    fake::charset = Charset::eight_bit;
    // The literal is split after \x9B and \x9D because a hex escape takes in every hex digit that
    // follows it, so the 2 and the 0 would otherwise join the escapes.
    fake::use_text("\x80\x9B"
                   "2J\x9D"
                   "0;T\x9C\x9F\xA0\xFF\xC2\x9B\xC3\xA9\n" +
                   file_of(numbered(24)));
    auto rows = numbered(24);
    rows.insert(rows.begin(), std::string("??2J?0;T??\xA0\xFF??\xC3\xA9"));
    EXPECT_BYTES(drawn_page(rows) + CUP(0, 0), fake::written(show));
}

}  // namespace
