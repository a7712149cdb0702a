// Drawing: the cursor position, the key-code display and the page redraw.
#ifndef LUMO_SCREEN_SCREEN_H
#define LUMO_SCREEN_SCREEN_H

// The screen is 25 rows of 80 columns; the view never passes text column 127.
constexpr short ROWS = 25, COLUMNS = 80, VIEW_WIDTH = 128;

// Sends the cursor to row y, column x, both counted from 0.
void setCursor(short y, short x);
// Shows a key code 0..255 as "<", two upper-case hex digits and ">".
void hexputs(short i);
// Draws the page from text line scry and column scrx, or reports that the text ran out.
void show();

#endif
