// The viewer's commands: the key loop and the four movement keys it hands on.
#ifndef LUMO_CONTROL_CONTROL_H
#define LUMO_CONTROL_CONTROL_H

#include "platform/platform.h"

// The key codes that act; every other code is shown at the cursor.
enum : short {
    CTRL_A = 1,   // move left
    CTRL_C = 3,   // shown, then the key loop ends
    CTRL_D = 4,   // move right
    CTRL_W = 23,  // move up
    CTRL_X = 24   // move down
};

// The four movement keys: move the cursor one cell, or scroll at the screen's edge.
void move_up();
void move_down();
void move_left();
void move_right();

// Reads keys and acts on them until Ctrl-C or the end of key input.
void keyloop();

// Returns when the command line is one file's name. Otherwise ends: with the usage line and
// status 1 for no argument or more than one, with the answer and status 0 for an option.
void check_arguments(int argc, char** argv);

// True when a console of this size can show the page, or when it tells no size.
bool page_fits(ConsoleSize size);

#endif
