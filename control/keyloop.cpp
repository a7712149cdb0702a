// The key loop: movement keys move, every other key is shown at the cursor.
#include "control/control.h"
#include "output/output.h"
#include "platform/platform.h"
#include "screen/screen.h"

// The key code just read; the loop's end test reads it after the key has been handled.
static short c;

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
        if (c == KEY_REDRAW)
            show();
        else
            handle(c);
    } while (c != CTRL_C);
    out_flush();
}
