// lumo's own terminal, for consoles that show cells but interpret no control sequences: a
// DOS console without an ANSI driver, a Windows console without VT processing. It takes the
// bytes lumo writes and applies them to a screen of cells as an ANSI (ECMA-48) terminal with
// deferred wrap does; the platform then copies the rows that changed to the console and
// places the console's cursor. It reads nothing back from the console.
//
// What it understands, all that lumo sends: CUP (ESC [ row ; column H), EL (ESC [ K) and ED
// (ESC [ J) in their default forms, CUU, CUD, CUF and CUB (ESC [ A, B, C, D) stopping at the
// edges, CR, LF (scrolling up one row on the bottom row) and every other byte as one cell. A
// byte written into the last column leaves a wrap pending: the next byte that takes a cell
// first moves to the start of the next row. Any control byte or sequence clears the pending
// wrap. A sequence it does not know is shown as cells, as a plain console would show it.
#ifndef LUMO_TERMINAL_TERMINAL_H
#define LUMO_TERMINAL_TERMINAL_H

// The byte that starts every control sequence.
constexpr char ESC = 0x1B;

// What changed on the screen since the platform last asked: a box of cells, and the cursor.
struct TerminalChanges {
    short first_row, last_row;        // the rows to show again; first_row > last_row when none
    short first_column, last_column;  // the columns of those rows to show again
    bool cursor_moved;                // the cursor stands elsewhere than when last asked
    short cursor_row, cursor_column;
    // A shorter way to the same screen, for a console that can move its rows in place, as a
    // one-line scroll moves them: where rows_moved is n > 0, rows 0 to n - 1 hold what the row
    // below each held when last asked; where it is -n < 0, rows 1 to n hold what the row above
    // each held; 0: none moved. The box holds the rows moved too; besides them only the rest
    // box changed (rest_first_row > rest_last_row when nothing did), so that the rows moved and
    // then the rest box copied give the screen.
    short rows_moved;
    short rest_first_row, rest_last_row, rest_first_column, rest_last_column;
};

// Starts a blank screen of rows by columns on the count cells the caller gives (rows *
// columns of them are kept there row after row), with the cursor top-left and every cell
// still to be shown. False, and nothing changed, for a size of no rows or no columns, or one
// whose cells are more than count.
bool terminal_start(char* cells, unsigned count, short rows, short columns);
// Applies n bytes of the stream; a sequence may be cut anywhere between two calls.
void terminal_write(const char* bytes, unsigned n);
// The changes since the last call, which are then forgotten. A cell outside the box holds
// what it held then; one inside may hold it too, for the box is one rectangle around all
// that changed.
TerminalChanges terminal_take_changes();
// The cells of one row, as many as the screen has columns: its place in the caller's cells.
const char* terminal_row(short row);

#endif
