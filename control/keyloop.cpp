// The key loop: movement keys move, every other key is shown at the cursor; and the screen drawn
// afresh, the page or, on a console too small for it, the size message in its place.
#include "control/control.h"
#include "output/output.h"
#include "platform/platform.h"
#include "screen/screen.h"

// The key code just read; the loop's end test reads it after the key has been handled.
static short c;
// control.h says what it holds; set by each drawing of the screen afresh.
bool too_small;

// The console asks for its screen again (resized, or given back after a stop): the page drawn
// over itself, or the screen drawn afresh where the size message stood or is to stand now.
static void redraw()
{
    if (!RESIZES || (!too_small && page_fits(console_size())))
        show();
    else
        draw_screen();
}

// Acts on one key: a movement, or the key shown as itself or as its code.
static void handle(short key)
{
    switch (key) {
    case CTRL_A: move_left(); break;
    case CTRL_D: move_right(); break;
    case CTRL_W: move_up(); break;
    case CTRL_X: move_down(); break;
    default:
        if (key >= ' ' && key <= '~')
            out_byte(static_cast<char>(key));
        else
            hexputs(key);
    }
}

// Each key's output is written whole before the next key is awaited.
void keyloop()
{
    do {
        out_flush();
        c = read_key();
        if (c == KEYS_ENDED)
            return;
        if (c == KEY_REDRAW) {
            redraw();
        } else {
            handle(c);
            if (RESIZES && too_small)
                out_drop();  // the message stays alone on the screen
        }
    } while (c != CTRL_C);
    out_flush();
}
