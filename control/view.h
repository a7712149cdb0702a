// The view: where the cursor stands on the screen and which part of the text is shown.
#ifndef LUMO_CONTROL_VIEW_H
#define LUMO_CONTROL_VIEW_H

extern short cury;  // cursor row on the screen, 0 to 24
extern short curx;  // cursor column on the screen, 0 to 79
extern short scry;  // text lines above the screen, 0 to 32767
extern short scrx;  // first text column shown, 0 to 48

// The four movement keys: move the cursor one cell, or scroll at the screen's edge.
void moveUp();
void moveDown();
void moveLeft();
void moveRight();

// Reads keys and acts on them until Ctrl-C or the end of key input.
void keyloop();

#endif
