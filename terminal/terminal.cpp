// lumo's own terminal: the byte stream applied to a screen of cells, as an ANSI terminal with
// deferred wrap applies it.
#include "terminal/terminal.h"

constexpr char ESC = 0x1B;
// The longest sequence kept to be shown as cells when it is not one the terminal knows.
constexpr unsigned char HELD_MAX = 16;
// Larger numbers in a sequence count as this: every screen is smaller.
constexpr short NUMBER_MAX = 9999;

static char* cells;  // rows * columns bytes, row after row
static short rows, columns;
static short row, column;  // the cursor
static bool wrap_pending;  // a byte stands in the last column and the cursor is still on it

// Where the stream stands: in text, after an ESC, or within a control sequence.
static enum : unsigned char { TEXT, ESCAPE, CONTROL_SEQUENCE } state;
static short number[2];        // the sequence's two numbers, 0 where not given
static unsigned char numbers;  // 1, or 2 after a ";"
static bool unknown;           // the sequence holds something the terminal does not take
static char held[HELD_MAX];    // the sequence's bytes so far, from its ESC
static unsigned char held_length;

static short first_changed, last_changed;  // the rows changed since the platform last asked
static short told_row, told_column;        // where the platform was last told the cursor is

// Notes that a row's cells changed.
static void changed(short r)
{
    if (r < first_changed)
        first_changed = r;
    if (r > last_changed)
        last_changed = r;
}

// The first cell of a row.
static char* row_cells(short r)
{
    return cells + static_cast<long>(r) * columns;
}

// Blanks the cells of row r from column from to its end.
static void blank(short r, short from)
{
    char* to = row_cells(r);
    for (short c = from; c < columns; c++)
        to[c] = ' ';
    changed(r);
}

// Down one row; on the bottom row every row moves up one and the bottom row is blank.
static void line_feed()
{
    if (row < rows - 1) {
        row++;
        return;
    }
    for (short r = 0; r < rows - 1; r++) {
        char* to = row_cells(r);
        const char* from = row_cells(static_cast<short>(r + 1));
        for (short c = 0; c < columns; c++)
            to[c] = from[c];
    }
    blank(static_cast<short>(rows - 1), 0);
    changed(0);
}

// Moves to the start of the next row when a wrap is pending, before a byte takes a cell.
static void wrap()
{
    if (wrap_pending) {
        wrap_pending = false;
        column = 0;
        line_feed();
    }
}

// Puts the bytes that take cells, as many as follow one another in the row, and returns
// their count, at least one. The last column leaves a wrap pending.
static unsigned put_cells(const char* bytes, unsigned n)
{
    wrap();
    char* to = row_cells(row);
    changed(row);
    unsigned i = 0;
    do {
        to[column] = bytes[i++];
        if (column == columns - 1) {
            wrap_pending = true;
            break;
        }
        column++;
    } while (i < n && bytes[i] != '\r' && bytes[i] != '\n' && bytes[i] != ESC);
    return i;
}

// Shows the bytes of a sequence the terminal does not take as cells, one each.
static void show_held()
{
    for (unsigned char i = 0; i < held_length; i++)
        (void)put_cells(held + i, 1);  // one cell each, the ESC too
}

// Keeps a value within 0 and most.
static short within(int value, short most)
{
    return static_cast<short>(value < 0 ? 0 : value > most ? most : value);
}

// Acts on a complete control sequence, its final byte given.
static void end_sequence(char final)
{
    short count = number[0] ? number[0] : static_cast<short>(1);
    bool one_number = numbers == 1 && !unknown;
    if (final == 'H' && !unknown) {
        row = within((number[0] ? number[0] : 1) - 1, static_cast<short>(rows - 1));
        column = within((number[1] ? number[1] : 1) - 1, static_cast<short>(columns - 1));
    } else if (final == 'A' && one_number) {
        row = within(row - count, static_cast<short>(rows - 1));
    } else if (final == 'B' && one_number) {
        row = within(row + count, static_cast<short>(rows - 1));
    } else if (final == 'C' && one_number) {
        column = within(column + count, static_cast<short>(columns - 1));
    } else if (final == 'D' && one_number) {
        column = within(column - count, static_cast<short>(columns - 1));
    } else if (final == 'K' && one_number && number[0] == 0) {
        blank(row, column);
    } else if (final == 'J' && one_number && number[0] == 0) {
        blank(row, column);
        for (short r = static_cast<short>(row + 1); r < rows; r++)
            blank(r, 0);
    } else {
        show_held();
    }
}

// Takes one byte of a control sequence: a digit, the ";" between the two numbers, or the
// final byte that ends it. Anything else makes it a sequence the terminal does not know.
static void sequence_byte(char byte)
{
    if (held_length < HELD_MAX)
        held[held_length++] = byte;
    if (byte >= '0' && byte <= '9') {
        short& value = number[numbers - 1];
        value = static_cast<short>(value >= NUMBER_MAX / 10 ? NUMBER_MAX : value * 10 + byte - '0');
    } else if (byte == ';' && numbers == 1) {
        numbers = 2;
    } else if (byte >= 0x40 && byte <= 0x7E) {
        state = TEXT;
        end_sequence(byte);
    } else {
        unknown = true;
    }
}

// Takes the byte after an ESC: "[" starts a control sequence; anything else shows the ESC
// as a cell and is then taken as text.
static bool after_escape(char byte)
{
    if (byte != '[') {
        state = TEXT;
        show_held();
        return false;
    }
    state = CONTROL_SEQUENCE;
    held[held_length++] = byte;
    number[0] = number[1] = 0;
    numbers = 1;
    unknown = false;
    return true;
}

// Takes a byte in text that takes no cell: CR, LF or the ESC that starts a sequence.
static void control(char byte)
{
    wrap_pending = false;
    if (byte == '\r') {
        column = 0;
    } else if (byte == '\n') {
        line_feed();
    } else {
        state = ESCAPE;
        held[0] = ESC;
        held_length = 1;
    }
}

void terminal_start(char* screen_cells, short screen_rows, short screen_columns)
{
    cells = screen_cells;
    rows = screen_rows;
    columns = screen_columns;
    row = column = 0;
    wrap_pending = false;
    state = TEXT;
    first_changed = rows;
    last_changed = -1;
    for (short r = 0; r < rows; r++)
        blank(r, 0);
    told_row = told_column = -1;
}

void terminal_write(const char* bytes, unsigned n)
{
    unsigned i = 0;
    while (i < n) {
        char byte = bytes[i];
        if (state == CONTROL_SEQUENCE) {
            sequence_byte(byte);
            i++;
        } else if (state == ESCAPE) {
            if (after_escape(byte))
                i++;
        } else if (byte == '\r' || byte == '\n' || byte == ESC) {
            control(byte);
            i++;
        } else {
            i += put_cells(bytes + i, n - i);
        }
    }
}

TerminalChanges terminal_take_changes()
{
    TerminalChanges changes = {first_changed, last_changed,
                               row != told_row || column != told_column, row, column};
    first_changed = rows;
    last_changed = -1;
    told_row = row;
    told_column = column;
    return changes;
}

const char* terminal_row(short r)
{
    return row_cells(r);
}
