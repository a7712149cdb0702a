// A console drawn by lumo's own terminal: the hand-over at the first sequence, and the
// changes copied after each write.
#include "terminal/drawing.h"

// Where the output stands: bytes as they are, a console waiting for the first sequence, or a
// console that lumo's terminal draws.
static enum : unsigned char { AS_THEY_ARE, WAITING, DRAWING } drawing;

void drawing_allow()
{
    drawing = WAITING;
}

bool drawing_on()
{
    return drawing == DRAWING;
}

// Copies what the terminal changed to the console: its box of cells, and the cursor.
static void show_changes()
{
    TerminalChanges changes = terminal_take_changes();
    if (changes.first_row <= changes.last_row)
        console_copy(changes);
    if (changes.cursor_moved)
        console_cursor(changes.cursor_row, changes.cursor_column);
}

// The plain bytes before the first sequence go to the console as they are, and the terminal
// takes over at that sequence; where it cannot, the console gets every byte as it is.
void drawing_write(const char* bytes, unsigned n)
{
    if (drawing == WAITING) {
        unsigned plain = 0;
        while (plain < n && bytes[plain] != ESC)
            plain++;
        if (plain > 0)
            console_bytes(bytes, plain);
        bytes += plain;
        n -= plain;
        if (n == 0)
            return;
        drawing = console_cells() ? DRAWING : AS_THEY_ARE;
    }
    if (drawing != DRAWING) {
        console_bytes(bytes, n);
        return;
    }
    terminal_write(bytes, n);
    show_changes();
}
