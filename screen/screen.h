// Drawing: the cursor position, the key-code display and the page redraw.
#ifndef LUMO_SCREEN_SCREEN_H
#define LUMO_SCREEN_SCREEN_H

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

#endif
