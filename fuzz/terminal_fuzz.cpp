// Fuzzes lumo's own terminal: a random stream made of what lumo sends (cursor positions,
// erases, the four moves, CR, LF, runs of bytes that take cells, and pages of rows from a few
// texts, so that a page often holds rows of the screen moved by one) on a screen of any size
// from 1x1 to 132x50, odd and small ones among them, fed in random pieces, small ones or each
// page whole, must leave the screen and cursor that the model of a terminal shows for the same
// stream; and so must a copy of the screen that takes after each piece only the box of cells and
// the cursor the terminal says changed, and one that, like the DOS program's, moves the rows the
// terminal says moved and takes only the rest box.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/input.h"
#include "terminal/terminal.h"
#include "tests/lib/screen_model.h"

namespace {

// A page as lumo draws one: the cursor home, then rows erased and drawn, a CR and LF between
// them, each of one of four texts that the input's bytes choose (blank, short, of every column,
// and longer), so that rows often repeat those of the page before, a row up or down.
std::string page(fuzz::Input& input, int columns)
{
    const std::string texts[] = {"", "ab", std::string(static_cast<size_t>(columns), 'f'),
                                 std::string(static_cast<size_t>(columns) + 2, 'g')};
    std::string bytes = "\033[01;01H";
    int count = 1 + fuzz::take_byte(input) % 30;
    for (int r = 0; r < count && input.size > 0; r++) {
        if (r > 0)
            bytes += "\r\n";
        bytes += "\033[K" + texts[fuzz::take_byte(input) % 4];
    }
    return bytes;
}

// The stream the input's bytes choose: each byte picks one piece, some take more bytes; where
// each page starts in it, in starts.
std::string stream(fuzz::Input& input, int rows, int columns, std::vector<size_t>& starts)
{
    static const char* const fixed[] = {"\033[K", "\033[J", "\033[A", "\033[B", "\033[C",
                                        "\033[D", "\r",     "\n",     "\r\n"};
    std::string bytes;
    while (input.size > 0) {
        unsigned char choice = fuzz::take_byte(input);
        if (choice < 9 * 16) {
            bytes += fixed[choice / 16];
        } else if (choice < 160) {
            starts.push_back(bytes.size());
            bytes += page(input, columns);
        } else if (choice < 200) {  // a cursor position, sometimes past the screen's edge
            int row = 1 + fuzz::take_byte(input) % (rows + 3);
            int column = 1 + fuzz::take_byte(input) % (columns + 3);
            bytes += "\033[" + std::to_string(row) + ";" + std::to_string(column) + "H";
        } else {  // a run of bytes that take cells, 0x80..0xFF among them
            size_t length = 1 + fuzz::take_byte(input) % 160;
            for (size_t i = 0; i < length; i++)
                bytes += static_cast<char>(i % 7 == 6 ? 0x80 + (choice + i) % 0x80
                                                      : 'a' + (choice + i) % 26);
        }
    }
    return bytes;
}

// A screen kept as a platform keeps it: the cells in the box the terminal says changed are
// copied after each write, or where it moved rows those rows moved and the rest box copied, and
// the cursor when it moved. It starts full of "#", for the terminal's first box must cover every
// cell.
struct Copy {
    std::vector<std::string> rows;
    int cursor_row = -1, cursor_column = -1;

    // Copies the cells of rows first to last, columns first_column to last_column.
    void copy(short first, short last, short first_column, short last_column)
    {
        for (short r = first; r <= last; r++)
            for (short c = first_column; c <= last_column; c++)
                rows[static_cast<size_t>(r)][static_cast<size_t>(c)] = terminal_row(r)[c];
    }

    // Takes what the terminal says changed as the box, or as the rows moved and the rest box.
    void take(const TerminalChanges& box, bool moving)
    {
        if (moving && box.rows_moved != 0) {
            for (short r = 0; r < box.rows_moved; r++)
                rows[static_cast<size_t>(r)] = rows[static_cast<size_t>(r) + 1];
            for (short r = static_cast<short>(-box.rows_moved); r > 0; r--)
                rows[static_cast<size_t>(r)] = rows[static_cast<size_t>(r) - 1];
            copy(box.rest_first_row, box.rest_last_row, box.rest_first_column,
                 box.rest_last_column);
        } else {
            copy(box.first_row, box.last_row, box.first_column, box.last_column);
        }
        if (box.cursor_moved) {
            cursor_row = box.cursor_row;
            cursor_column = box.cursor_column;
        }
    }
};

// Takes what the terminal says changed into both copies.
void take(Copy& boxes, Copy& moves)
{
    TerminalChanges changes = terminal_take_changes();
    boxes.take(changes, false);
    moves.take(changes, true);
}

// The terminal's screen and cursor, written as the model writes its pictures.
std::string picture(short rows, short columns)
{
    std::vector<std::string> shown;
    for (short r = 0; r < rows; r++)
        shown.emplace_back(terminal_row(r), static_cast<size_t>(columns));
    TerminalChanges now = terminal_take_changes();
    return screen_picture(shown, now.cursor_column, now.cursor_row);
}

// Stops the run when a picture differs from the model's.
void check(const std::string& shown, const std::string& expected, const char* whose, int rows,
           int columns)
{
    if (shown == expected)
        return;
    (void)std::fprintf(stderr, "terminal_fuzz: %s differs from the model's (%dx%d)\n", whose,
                       columns, rows);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    fuzz::Input input = {data, size};
    auto rows = static_cast<short>(1 + fuzz::take_byte(input) % 50);
    auto columns = static_cast<short>(1 + fuzz::take_byte(input) % 132);
    size_t piece_seed = fuzz::take_byte(input);
    std::vector<size_t> starts;
    std::string bytes = stream(input, rows, columns, starts);
    starts.push_back(bytes.size());

    std::vector<char> cells(static_cast<size_t>(rows * columns));
    if (!terminal_start(cells.data(), static_cast<unsigned>(cells.size()), rows, columns))
        std::abort();
    Copy boxes{std::vector<std::string>(static_cast<size_t>(rows),
                                        std::string(static_cast<size_t>(columns), '#'))};
    Copy moves = boxes;
    take(boxes, moves);
    bool whole_pages = piece_seed % 2 == 0;  // else pieces of 1 to 11 bytes
    size_t next_start = 0;
    for (size_t at = 0; at < bytes.size();) {
        while (starts[next_start] <= at)
            next_start++;
        size_t n = whole_pages ? starts[next_start] - at : 1 + (piece_seed * 31 + at * 7) % 11;
        n = std::min(n, bytes.size() - at);
        terminal_write(bytes.data() + at, static_cast<unsigned>(n));
        take(boxes, moves);
        at += n;
    }
    std::string expected = model_picture(bytes, rows, columns);
    check(screen_picture(boxes.rows, boxes.cursor_column, boxes.cursor_row), expected,
          "the copy taken from the changes", rows, columns);
    check(screen_picture(moves.rows, moves.cursor_column, moves.cursor_row), expected,
          "the copy that moves the rows moved", rows, columns);
    check(picture(rows, columns), expected, "the screen", rows, columns);
    return 0;
}
