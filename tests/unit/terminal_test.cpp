// lumo's own terminal against the model of a terminal: the same bytes leave the same screen
// and cursor, fed whole or in pieces, on screens of 80x25 and larger; and what it tells the
// platform to show again.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "terminal/terminal.h"
#include "tests/lib/bytes.h"
#include "tests/lib/cases.h"
#include "tests/lib/pages.h"
#include "tests/lib/screen_model.h"

namespace {

// A screen of the given size with lumo's own terminal on it.
struct Screen {
    std::vector<char> cells;
    short rows, columns;

    Screen(short r, short c) : cells(static_cast<size_t>(r * c)), rows(r), columns(c)
    {
        terminal_start(cells.data(), static_cast<unsigned>(cells.size()), rows, columns);
    }

    // Feeds the bytes in pieces whose lengths the generator picks (1 to most), or whole. lumo's
    // terminal is one for the whole program, but the bytes are written to the screen that
    // started it, so this is no static function.
    // NOLINTNEXTLINE(readability-convert-member-functions-to-static)
    void write(const std::string& bytes, std::mt19937* pieces = nullptr, unsigned most = 7)
    {
        for (size_t at = 0; at < bytes.size();) {
            size_t n = pieces ? 1 + (*pieces)() % most : bytes.size();
            n = std::min(n, bytes.size() - at);
            terminal_write(bytes.data() + at, static_cast<unsigned>(n));
            at += n;
        }
    }

    // The screen written as the model writes its pictures.
    std::string picture() const
    {
        std::vector<std::string> shown;
        for (short r = 0; r < rows; r++)
            shown.emplace_back(terminal_row(r), static_cast<size_t>(columns));
        TerminalChanges now = terminal_take_changes();
        return screen_picture(shown, now.cursor_column, now.cursor_row);
    }
};

// What lumo's terminal is given of a run's output: everything from the first sequence, the
// home and erase that clear the screen; the messages before it are the console's own.
std::string from_first_sequence(const std::string& output)
{
    size_t at = output.find('\033');
    return at == std::string::npos ? "" : output.substr(at);
}

TEST(Terminal, ShowsEveryCaseAsTheModelDoesWholeAndInPieces)
{
    std::mt19937 pieces(25);  // NOLINT(cert-msc32-c,cert-msc51-cpp): the same pieces each run
    std::vector<Case> all = cases();
    all.push_back(eight_bit_case());
    for (const Case& c : all) {
        std::string bytes = from_first_sequence(c.output);
        if (bytes.empty())
            continue;
        std::string expected = model_picture(bytes);
        Screen whole(25, 80);
        whole.write(bytes);
        EXPECT_BYTES(expected, whole.picture()) << "case " << c.name << ", fed whole";
        Screen cut(25, 80);
        cut.write(bytes, &pieces);
        EXPECT_BYTES(expected, cut.picture()) << "case " << c.name << ", fed in pieces";
    }
}

TEST(Terminal, EdgesAsTheModel)
{
    const std::string fill_bottom = CUP(24, 0) + std::string(80, 'b');
    struct {
        const char* what;
        std::string bytes;
        short rows, columns;
    } const edges[] = {
        {"a byte after the wrap pending on the bottom row scrolls", fill_bottom + "x", 25, 80},
        {"a control byte after it clears the wrap: no scroll", fill_bottom + "\r" + "x", 25, 80},
        {"a sequence after it clears the wrap too", fill_bottom + CUB + "xy", 25, 80},
        {"LF on the bottom row scrolls", "top" + CUP(24, 5) + "low\n\rnext", 25, 80},
        {"CR LF on every row scrolls the top rows away", "a\r\nb\r\nc\r\nd\r\ne", 3, 80},
        {"relative moves stop at the edges",
         CUU + "1" + CUB + CUB + "2" + CUP(24, 79) + CUD + CUF + "3" + CUF + "4", 25, 80},
        {"a move out of the last column after a wrap", CUP(3, 78) + "ab" + CUB + "c" + CUF + "d",
         25, 80},
        {"a cursor position past the screen stops at its edge", "\033[99;99Hz\033[;5Hy\033[Hx", 25,
         80},
        {"erase line from the cursor, in the last column too",
         std::string(80, 'l') + CUP(0, 40) + EL + CUP(0, 79) + EL, 25, 80},
        {"erase screen from the cursor", std::string(200, 'e') + CUP(1, 10) + ED, 25, 80},
        {"80x50: keys typed into row 25's last column do not scroll",
         CUP(0, 0) + ED + CUP(24, 79) + "<03>", 50, 80},
        {"100x30: keys typed past column 80 stay on the row", CUP(24, 78) + "abcdef", 30, 100},
        {"100x30: erase clears the whole screen", std::string(3000, 'w') + CUP(0, 0) + ED + "t", 30,
         100},
    };
    for (const auto& c : edges) {
        Screen screen(c.rows, c.columns);
        screen.write(c.bytes);
        EXPECT_BYTES(model_picture(c.bytes, c.rows, c.columns), screen.picture()) << c.what;
    }
}

TEST(Terminal, RefusesASizeWithoutCellsOrLargerThanItsCells)
{
    Screen screen(3, 10);
    screen.write("abc");
    std::vector<char> other(100);
    struct {
        const char* what;
        short rows, columns;
        unsigned count;
    } const sizes[] = {
        {"no columns", 3, 0, 100},
        {"no rows", 0, 10, 100},
        {"rows below 0", -1, 10, 100},
        {"columns below 0", 10, -1, 100},
        {"one cell more than given", 11, 10, 100},
        {"no cells given", 1, 1, 0},
    };
    for (const auto& size : sizes)
        EXPECT_FALSE(terminal_start(other.data(), size.count, size.rows, size.columns))
            << size.what;
    screen.write("d");
    EXPECT_BYTES(model_picture("abcd", 3, 10), screen.picture()) << "the screen it had goes on";
}

TEST(Terminal, ShowsASequenceItDoesNotKnowAsCells)
{
    Screen screen(25, 80);
    screen.write("a\033[5mb\033xc\033[2Jd");
    std::string expected = "a\033[5mb\033xc\033[2Jd\n" + std::string(24, '\n') + "cursor 14 0\n";
    EXPECT_BYTES(expected, screen.picture());
}

// The boxes are the speed devices' own: without them an erase is a change too.
#if !defined(LUMO_TERMINAL_DEVICES) || LUMO_TERMINAL_DEVICES == 0x1F
TEST(Terminal, TellsTheBoxOfCellsThatChangedAndWhetherTheCursorMoved)
{
    Screen screen(25, 80);
    struct {
        const char* what;
        std::string bytes;
        short first, last, first_column, last_column;
        bool moved;
    } const steps[] = {
        {"a new screen: every cell, and the cursor", "", 0, 24, 0, 79, true},
        {"nothing written: nothing", "", 25, -1, 80, -1, false},
        {"a key shown on row 3", CUP(3, 10) + "<1B>", 3, 3, 10, 13, true},
        {"a move: the cursor only", CUD, 25, -1, 80, -1, true},
        {"a sequence cut in two: nothing until its end", "\033[", 25, -1, 80, -1, false},
        {"its end", "A", 25, -1, 80, -1, true},
        {"a byte that moves on to the next row", CUP(5, 79) + "xy", 5, 6, 0, 79, true},
        {"blank cells erased: nothing", CUP(9, 0) + EL + CUP(9, 0), 25, -1, 80, -1, true},
        {"a row written, then erased from its third cell", CUP(8, 0) + "abcdef" + CUP(8, 2) + EL, 8,
         8, 0, 5, true},
        {"the erase before a row's text: the cells the text changed or left",
         CUP(8, 0) + EL + "xyz", 8, 8, 0, 2, true},
        {"a scroll: every cell", CUP(24, 0) + "\n", 0, 24, 0, 79, true},
    };
    for (const auto& s : steps) {
        screen.write(s.bytes);
        TerminalChanges changes = terminal_take_changes();
        EXPECT_EQ(s.first, changes.first_row) << s.what;
        EXPECT_EQ(s.last, changes.last_row) << s.what;
        if (changes.first_row <= changes.last_row) {
            EXPECT_EQ(s.first_column, changes.first_column) << s.what;
            EXPECT_EQ(s.last_column, changes.last_column) << s.what;
        }
        EXPECT_EQ(s.moved, changes.cursor_moved) << s.what;
    }
}
#endif

// Whether the build's terminal moves rows: the device, and the blank ends it needs to match a
// short row.
#if !defined(LUMO_TERMINAL_DEVICES) || (LUMO_TERMINAL_DEVICES & 0x18) == 0x18
constexpr bool MOVES_ROWS = true;
#else
constexpr bool MOVES_ROWS = false;
#endif

// The rows a one-line scroll by step of a page of 25 rows moves on a screen of rows rows: 24
// up one for a scroll down (and on a taller screen the blank row below the page with them), 24
// down one for a scroll up; none without the device.
short rows_a_scroll_moves(int step, short rows)
{
    if (!MOVES_ROWS)
        return 0;
    if (step < 0)
        return -24;
    return rows > 25 ? 25 : 24;
}

// A console's own copy of the screen, kept from what the terminal tells: each box of changes
// copied, or, where rows were moved, those rows moved up or down in the copy and only the rest
// box copied.
struct Copy {
    std::vector<std::string> rows;

    void apply(const TerminalChanges& changes)
    {
        for (short r = 0; r < changes.rows_moved; r++)
            rows[static_cast<size_t>(r)] = rows[static_cast<size_t>(r) + 1];
        for (short r = static_cast<short>(-changes.rows_moved); r > 0; r--)
            rows[static_cast<size_t>(r)] = rows[static_cast<size_t>(r) - 1];
        bool rest = changes.rows_moved != 0;
        short first = rest ? changes.rest_first_row : changes.first_row;
        short last = rest ? changes.rest_last_row : changes.last_row;
        short first_column = rest ? changes.rest_first_column : changes.first_column;
        short last_column = rest ? changes.rest_last_column : changes.last_column;
        for (short r = first; r <= last; r++)
            for (short c = first_column; c <= last_column; c++)
                rows[static_cast<size_t>(r)][static_cast<size_t>(c)] = terminal_row(r)[c];
    }
};

// One-line scrolls down and up, a page again where it stood and a jump, on texts whose rows
// repeat, are blank, fill all 80 columns or run past them, and a page where the text runs out,
// on screens of 80x25 and larger:
// the copy kept from the rows moved and the rest boxes shows what the model shows, and a
// one-line scroll of the numbered lines is told as the page's rows but one moved.
TEST(Terminal, TellsTheRowsAOneLineScrollMovedAndTheRest)
{
    std::vector<std::string> mixed(60);
    for (size_t i = 0; i < mixed.size(); i++)
        mixed[i] = i % 7 == 3   ? ""
                   : i % 5 == 1 ? std::string(80 + i % 3, static_cast<char>('a' + i % 26))
                                : "same row";
    const struct {
        const char* what;
        std::vector<std::string> lines;
        bool told;  // each one-line scroll is told as rows moved
    } texts[] = {
        {"numbered lines", numbered(60), true},
        {"rows that repeat, blank, full and long", mixed, false},
        {"full rows", std::vector<std::string>(60, std::string(80, 'f')), false},
    };
    const struct {
        short rows, columns;
    } sizes[] = {{25, 80}, {50, 80}, {43, 132}};
    const int views[] = {1, 2, 3, 2, 1, 0, 10, 11, 10, 10, 34, 35, 34, 36};
    for (const auto& text : texts) {
        for (const auto& size : sizes) {
            Screen screen(size.rows, size.columns);
            Copy copy{
                std::vector<std::string>(static_cast<size_t>(size.rows),
                                         std::string(static_cast<size_t>(size.columns), ' '))};
            std::string bytes = first_page(text.lines);
            screen.write(bytes);
            copy.apply(terminal_take_changes());
            int before = 0;
            for (int view : views) {
                std::string page = drawn_page(text.lines, view) + CUP(24, 0);
                bytes += page;
                screen.write(page);
                TerminalChanges changes = terminal_take_changes();
                copy.apply(changes);
                std::string expected = model_picture(bytes, size.rows, size.columns);
                std::string where = std::string(text.what) + ", " + std::to_string(size.rows) +
                                    "x" + std::to_string(size.columns) + ", from line " +
                                    std::to_string(view);
                EXPECT_BYTES(expected,
                             screen_picture(copy.rows, changes.cursor_column, changes.cursor_row))
                    << where;
                EXPECT_BYTES(expected, screen.picture()) << where;
                int step = view - before;
                before = view;
                if (text.told && (step == 1 || step == -1)) {
                    EXPECT_EQ(rows_a_scroll_moves(step, size.rows), changes.rows_moved) << where;
                }
            }
        }
    }
}

}  // namespace
