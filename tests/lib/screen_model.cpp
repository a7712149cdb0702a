// A model of the terminal lumo is made for: 80 columns by 25 rows (or any other size), ANSI
// (ECMA-48) sequences, and the wrap that tmux and xterm make.
//
// Each byte from 0x20 up, 0x7F aside, takes one cell as it is (the model knows no UTF-8). A
// byte written into the last column leaves the cursor there with a wrap pending: the next
// such byte first moves to the start of the next row, scrolling at the bottom. Any control
// byte or sequence clears the pending wrap. CR, LF, CUP, CUU, CUD, CUF, CUB, EL and ED (their
// default forms) act as on those terminals; other control bytes and sequences do nothing.
#include "tests/lib/screen_model.h"

#include <vector>

namespace {

struct ModelScreen {
    int rows, columns;
    std::vector<std::string> cells = std::vector<std::string>(rows, std::string(columns, ' '));
    int row = 0, column = 0;
    bool wrap_pending = false;

    // The next row down, the screen scrolled up one row at the bottom.
    void line_feed()
    {
        if (row < rows - 1) {
            row++;
            return;
        }
        cells.erase(cells.begin());
        cells.emplace_back(columns, ' ');
    }

    // A byte that takes a cell.
    void put(char byte)
    {
        if (wrap_pending) {
            column = 0;
            line_feed();
            wrap_pending = false;
        }
        cells[static_cast<size_t>(row)][static_cast<size_t>(column)] = byte;
        if (column < columns - 1)
            column++;
        else
            wrap_pending = true;
    }

    // A control sequence: its first two numbers (0 where not given) and its final byte.
    void sequence(int first, int second, char final)
    {
        int count = first ? first : 1;
        auto within = [](int value, int limit) {
            return value < 0 ? 0 : value > limit ? limit : value;
        };
        switch (final) {
        case 'H':
            row = within((first ? first : 1) - 1, rows - 1);
            column = within((second ? second : 1) - 1, columns - 1);
            break;
        case 'A': row = within(row - count, rows - 1); break;
        case 'B': row = within(row + count, rows - 1); break;
        case 'C': column = within(column + count, columns - 1); break;
        case 'D': column = within(column - count, columns - 1); break;
        case 'K': erase(row, column, row + 1); break;
        case 'J': erase(row, column, rows); break;
        default: break;
        }
    }

    // Blanks from the cell at (row, column) up to the start of row end.
    void erase(int from_row, int from_column, int end)
    {
        for (int r = from_row; r < end; r++)
            for (int c = r == from_row ? from_column : 0; c < columns; c++)
                cells[static_cast<size_t>(r)][static_cast<size_t>(c)] = ' ';
    }
};

}  // namespace

std::string model_picture(const std::string& bytes, int rows, int columns)
{
    ModelScreen t{rows, columns};
    for (size_t at = 0; at < bytes.size(); at++) {
        unsigned char byte = static_cast<unsigned char>(bytes[at]);
        if (byte >= 0x20 && byte != 0x7F) {
            t.put(static_cast<char>(byte));
            continue;
        }
        t.wrap_pending = false;
        if (byte == '\r') {
            t.column = 0;
        } else if (byte == '\n') {
            t.line_feed();
        } else if (byte == 0x1B && at + 1 < bytes.size() && bytes[at + 1] == '[') {
            int number[2] = {0, 0}, which = 0;
            for (at += 2; at < bytes.size(); at++) {
                char ch = bytes[at];
                if (ch >= '0' && ch <= '9')
                    number[which] = number[which] * 10 + (ch - '0');
                else if (ch == ';')
                    which = 1;
                else
                    break;
            }
            if (at < bytes.size())
                t.sequence(number[0], number[1], bytes[at]);
        }
    }
    return screen_picture(t.cells, t.column, t.row);
}

std::string screen_picture(const std::vector<std::string>& rows, int column, int row)
{
    std::string picture;
    for (std::string line : rows) {
        line.erase(line.find_last_not_of(' ') + 1);
        picture += line + "\n";
    }
    return picture + "cursor " + std::to_string(column) + " " + std::to_string(row) + "\n";
}
