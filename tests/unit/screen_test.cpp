// The cursor and key-code templates and the page redraw, byte for byte.
#include <gtest/gtest.h>

#include "control/control.h"
#include "output/output.h"
#include "screen/screen.h"
#include "tests/lib/bytes.h"
#include "tests/lib/pages.h"
#include "tests/unit/fake_console.h"
#include "text/text.h"

namespace {

TEST(SetCursor, WritesTwoDigitRowAndColumnCountedFromOne)
{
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

struct ShowCase {
    const char* name;
    std::string text;
    short scry, scrx, cury, curx;
    std::string bytes;
};

TEST(Show, DrawsThePageOrReportsWhereTheTextRunsOut)
{
    std::string wide;  // one line of text columns 0..129, as letters cycling a..z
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
             std::vector<std::string> rows(25);
             rows[1] = std::string(10, 'y');
             return rows;
         }()) +
             CUP(0, 0)},
        {"control bytes as ?, a tab as a space, high bytes as they are",
         std::string("a\033[31mb\tc\x7f\x01\x1f\x80\xff\n") + file_of(numbered(24)), 0, 0, 0, 0,
         drawn_page([] {
             auto rows = numbered(24);
             rows.insert(rows.begin(), std::string("a?[31mb c???\x80\xff"));
             return rows;
         }()) +
             CUP(0, 0)},
        {"tabs as spaces, one column each as before", "\t\tx\t\ty\n" + file_of(numbered(24)), 0, 1,
         0, 0,
         drawn_page([] {
             auto rows = numbered(24, "ine ");
             rows.insert(rows.begin(), std::string(" x  y"));
             return rows;
         }()) +
             CUP(0, 0)},
        {"the UTF-8 form of a C1 control as ??, other UTF-8 and lone high bytes as they are",
         "a\xC2\x9B"
         "2J\xC2\x80\xC2\x9F"
         "b\xC2\xA0\xC3\xA9\x9B\x85\xC2\xC2\x9D\xC2\x7F\xC2\n" +
             file_of(numbered(24)),
         0, 0, 0, 0,
         drawn_page([] {
             auto rows = numbered(24);
             rows.insert(rows.begin(),
                         std::string("a??2J????b\xC2\xA0\xC3\xA9\x9B\x85\xC2??\xC2?\xC2"));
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
             auto rows = numbered(22, "ine ");
             rows.insert(rows.begin(), std::string(78, 'y') + "??");
             rows.insert(rows.begin(), std::string(79, 'x') + "?");
             rows.insert(rows.begin(), std::string("?2J"));
             return rows;
         }()) +
             CUP(0, 0)},
    };
    for (auto& c : cases) {
        fake::reset();
        fake::use_text(c.text);
        scry = c.scry, scrx = c.scrx, cury = c.cury, curx = c.curx;
        EXPECT_BYTES(c.bytes, fake::written(show)) << c.name;
        EXPECT_EQ(c.scry, scry) << c.name;
    }
}

TEST(Show, OnAnEightBitTerminalShowsEveryByte80To9FAsQuestionMark)
{
    fake::reset();
    fake::charset = Charset::eight_bit;
    fake::use_text("\x80\x9B"
                   "2J\x9D"
                   "0;T\x9C\x9F\xA0\xFF\xC2\x9B\xC3\xA9\n" +
                   file_of(numbered(24)));
    auto rows = numbered(24);
    rows.insert(rows.begin(), std::string("??2J?0;T??\xA0\xFF??\xC3\xA9"));
    EXPECT_BYTES(drawn_page(rows) + CUP(0, 0), fake::written(show));
}

}  // namespace
