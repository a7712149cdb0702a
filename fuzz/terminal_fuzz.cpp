// Fuzzes lumo's own terminal: a random stream made of what lumo sends (cursor positions,
// erases, the four moves, CR, LF and runs of bytes that take cells) on a screen of any size
// from 1x1 to 132x50, odd and small ones among them, fed in random pieces, must leave the screen
// and cursor that the model of a terminal shows for the same stream; and so must a copy of the
// screen that, like the DOS program's, takes after each piece only the box of cells and the cursor
// the terminal says changed.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/input.h"
#include "terminal/terminal.h"
#include "tests/lib/screen_model.h"

namespace {

// The stream the input's bytes choose: each byte picks one piece, some take more bytes.
std::string stream(fuzz::Input& input, int rows, int columns)
{
    static const char* const fixed[] = {"\033[K", "\033[J", "\033[A", "\033[B", "\033[C",
                                        "\033[D", "\r",     "\n",     "\r\n"};
    std::string bytes;
    while (input.size > 0) {
        unsigned char choice = fuzz::take_byte(input);
        if (choice < 9 * 16) {
            bytes += fixed[choice / 16];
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
// copied after each write, and the cursor when it moved. It starts full of "#", for the
// terminal's first box must cover every cell.
struct Copy {
    std::vector<std::string> rows;
    int cursor_row = -1, cursor_column = -1;

    // Takes what the terminal says changed.
    void take()
    {
        TerminalChanges box = terminal_take_changes();
        for (short r = box.first_row; r <= box.last_row; r++)
            for (short c = box.first_column; c <= box.last_column; c++)
                rows[static_cast<size_t>(r)][static_cast<size_t>(c)] = terminal_row(r)[c];
        if (box.cursor_moved) {
            cursor_row = box.cursor_row;
            cursor_column = box.cursor_column;
        }
    }
};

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
    std::string bytes = stream(input, rows, columns);

    std::vector<char> cells(static_cast<size_t>(rows * columns));
    if (!terminal_start(cells.data(), static_cast<unsigned>(cells.size()), rows, columns))
        std::abort();
    Copy copy{std::vector<std::string>(static_cast<size_t>(rows),
                                       std::string(static_cast<size_t>(columns), '#'))};
    copy.take();
    for (size_t at = 0; at < bytes.size();) {
        size_t n = 1 + (piece_seed * 31 + at * 7) % 11;
        n = std::min(n, bytes.size() - at);
        terminal_write(bytes.data() + at, static_cast<unsigned>(n));
        copy.take();
        at += n;
    }
    std::string expected = model_picture(bytes, rows, columns);
    check(screen_picture(copy.rows, copy.cursor_column, copy.cursor_row), expected,
          "the copy taken from the changes", rows, columns);
    check(picture(rows, columns), expected, "the screen", rows, columns);
    return 0;
}
