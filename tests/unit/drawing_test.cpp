// The drawing of a console through lumo's own terminal, which the DOS and Windows layers
// share: the bytes as they are until the first sequence, then the terminal's changes copied
// and the cursor placed; the platform's steps are a record of what they were asked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/drawing.h"
#include "tests/lib/bytes.h"

namespace {

std::string asked;                                // what the platform's steps were asked, in order
bool cells_given = true;                          // whether console_cells finds room for the cells
constexpr short ROWS = 3, COLUMNS = 10;           // the console's size
std::vector<char> cells(size_t{ROWS} * COLUMNS);  // its cells

}  // namespace

void console_bytes(const char* bytes, unsigned n)
{
    asked += "bytes[" + std::string(bytes, n) + "] ";
}

bool console_cells()
{
    asked += "cells ";
    return cells_given && terminal_start(cells.data(), ROWS * COLUMNS, ROWS, COLUMNS);
}

// The box, and its cells row by row.
void console_copy(const TerminalChanges& box)
{
    asked += "copy";
    for (short r = box.first_row; r <= box.last_row; r++)
        asked += "[" +
                 std::string(terminal_row(r) + box.first_column,
                             static_cast<size_t>(box.last_column - box.first_column + 1)) +
                 "]";
    asked += " ";
}

void console_cursor(short row, short column)
{
    asked += "cursor " + std::to_string(row) + "," + std::to_string(column) + " ";
}

namespace {

TEST(Drawing, HandsOverAtTheFirstSequenceAndCopiesWhatChanged)
{
    struct {
        const char* what;
        bool allowed;  // drawing_allow() before the writes
        bool cells;    // the platform has room for the cells
        std::vector<std::string> writes;
        std::string asked;
    } const cases[] = {
        // First: the output starts as one that is no console.
        {"not a console: every byte as it is",
         false,
         true,
         {"msg\r\n", "\033[Hx"},
         "bytes[msg\r\n] bytes[\033[Hx] "},
        {"the plain text, then the terminal from the sequence on",
         true,
         true,
         {"msg\r\n", "no\033[H\033[Jab", "\033[2;3Hc"},
         "bytes[msg\r\n] bytes[no] cells copy[ab        ][          ][          ] cursor 0,2 "
         "copy[c] cursor 1,3 "},
        {"the sequence first in a write",
         true,
         true,
         {"\033[H"},
         "cells copy[          ][          ][          ] cursor 0,0 "},
        {"a write that changes nothing and moves nothing",
         true,
         true,
         {"\033[H", "\033[H"},
         "cells copy[          ][          ][          ] cursor 0,0 "},
        {"no room for the cells: the rest as it is",
         true,
         false,
         {"m", "\033[Hx", "\033[Jy"},
         "bytes[m] cells bytes[\033[Hx] bytes[\033[Jy] "},
    };
    for (const auto& c : cases) {
        asked.clear();
        cells_given = c.cells;
        if (c.allowed)
            drawing_allow();
        for (const std::string& w : c.writes)
            drawing_write(w.data(), static_cast<unsigned>(w.size()));
        EXPECT_BYTES(c.asked, asked) << c.what;
        EXPECT_EQ(c.allowed && c.cells, drawing_on()) << c.what;
    }
}

}  // namespace
