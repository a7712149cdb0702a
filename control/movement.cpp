// The four movement keys: move the cursor one cell, or scroll the view at the screen's edge.
#include "control/control.h"
#include "output/output.h"
#include "screen/screen.h"
#include "screen/sequences.h"

void move_up()
{
    if (cury != 0) {
        cury--;
        out_text(CURSOR_UP);
    } else if (scry > 0) {
        scry--;
        show();
    }
}

// Ctrl-X: down one row, or the view down one line at the bottom row, past the text too.
void move_down()
{
    if (cury != ROWS - 1) {
        cury++;
        out_text(CURSOR_DOWN);
    } else if (scry < SCRY_MAX) {
        scry++;
        show();
    }
}

// Ctrl-A: left one column, or the view left one column at the first column.
void move_left()
{
    if (curx != 0) {
        curx--;
        out_text(CURSOR_LEFT);
    } else if (scrx > 0) {
        scrx--;
        show();
    }
}

// Ctrl-D: right one column, or the view right one column at the last, up to text column 127.
void move_right()
{
    if (curx != COLUMNS - 1) {
        curx++;
        out_text(CURSOR_RIGHT);
    } else if (scrx + COLUMNS < VIEW_WIDTH) {
        scrx++;
        show();
    }
}
