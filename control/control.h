// The viewer's commands: the key loop and the four movement keys it hands on, and the screen
// drawn afresh.
#ifndef LUMO_CONTROL_CONTROL_H
#define LUMO_CONTROL_CONTROL_H

#include "output/output.h"
#include "platform/platform.h"
#include "screen/screen.h"
#include "screen/sequences.h"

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

// Whether the console can change its size while lumo runs. The DOS console does not (nothing
// sets another mode meanwhile), and there the checks would take a kilobyte step of the text
// buffer, which shares the program's one segment; the DOS build leaves them out.
#ifndef LUMO_RESIZES
#define LUMO_RESIZES 1
#endif
constexpr bool RESIZES = LUMO_RESIZES != 0;

// The console was too small for the page when the screen was last drawn afresh: the size
// message stands in the page's place, and the keys change the view without drawing.
extern bool too_small;
// Reads keys and acts on them until Ctrl-C or the end of key input.
void keyloop();

// Returns when the command line is one file's name. Otherwise ends: with the usage line and
// status 1 for no argument or more than one, with the answer and status 0 for an option.
void check_arguments(int argc, char** argv);
// Writes the text and ends with the status, before the file is loaded or the console taken:
// the usage line, an option's answer, the size message.
[[noreturn]] void end_with(const char* text, int status);

// True when a console of this size can show the page, or when it tells no size.
bool page_fits(ConsoleSize size);
// What lumo says on a console too small for the page, at the start and while it runs.
inline constexpr char TOO_SMALL_MESSAGE[] = "terminal smaller than 80x25\n";

// Clears the screen and draws the page on it, or the size message where the console is now too
// small for the page; the start's first page, and the page back after the message. Defined
// here, so that main's one call is compiled in place: the DOS program has no byte to spare.
inline void draw_screen()
{
    bool small = RESIZES && !page_fits(console_size());
    if (RESIZES)
        too_small = small;
    setCursor(0, 0);
    out_text(ERASE_SCREEN);
    if (small)
        out_text(TOO_SMALL_MESSAGE);
    else
        show();
}
// The largest operation, the screen drawn afresh, fits the output: a page leaves in one write,
// which lets a console draw it whole.
static_assert(CURSOR_BYTES + (sizeof ERASE_SCREEN - 1) + SHOW_BYTES_MOST <= OUTPUT_BYTES,
              "the output has no room for the screen drawn afresh");

#endif
