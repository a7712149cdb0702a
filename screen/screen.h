// Drawing: the cursor position, the key-code display and the page redraw.
#ifndef LUMO_SCREEN_SCREEN_H
#define LUMO_SCREEN_SCREEN_H

#include "screen/sequences.h"

// The screen is 25 rows of 80 columns; the view never passes text column 127.
constexpr short ROWS = 25, COLUMNS = 80, VIEW_WIDTH = 128;

// The view, which show draws and the movement keys set: where the cursor stands on the
// screen and which part of the text is shown.
extern short cury;  // cursor row on the screen, 0 to 24
extern short curx;  // cursor column on the screen, 0 to 79
extern short scry;  // text lines above the screen, 0 to SCRY_MAX
extern short scrx;  // first text column shown, 0 to 48

// The largest scry: Ctrl-X on the bottom row stops scrolling there.
constexpr short SCRY_MAX = 32767;

// Sends the cursor to row y, column x, both counted from 0.
void setCursor(short y, short x);
// Shows a key code 0..255 as "<", two upper-case hex digits and ">".
void hexputs(short i);
// Draws the page from text line scry and column scrx, or reports that the text ran out;
// either way the cursor ends at (cury, curx).
void show();
// What show writes in the row where the text runs out.
inline constexpr char RAN_OUT_MESSAGE[] = "show() failed\n";
// The most bytes show writes: the cursor home, each row erased and all its columns drawn, a
// CR and LF between rows, the message where the text runs out on the last row (its newline
// two bytes), and the cursor.
constexpr unsigned CURSOR_BYTES = sizeof CURSOR_POSITION.bytes - 1,
                   ERASE_LINE_BYTES = sizeof ERASE_LINE - 1, RAN_OUT_BYTES = sizeof RAN_OUT_MESSAGE,
                   PAGE_ROWS = ROWS, PAGE_COLUMNS = COLUMNS;
constexpr unsigned SHOW_BYTES_MOST = CURSOR_BYTES + PAGE_ROWS * (ERASE_LINE_BYTES + PAGE_COLUMNS) +
                                     (PAGE_ROWS - 1) * 2 + RAN_OUT_BYTES + CURSOR_BYTES;

#endif
