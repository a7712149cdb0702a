// lumo FILE: shows the file in an 80x25 window that the movement keys move over.
#include "control/control.h"
#include "platform/platform.h"
#include "screen/screen.h"
#include "text/text.h"

// Checks the command line and the terminal's size, takes the console, loads the file, draws the
// first page and runs the keys. Nothing waits for the terminal before the checks are done.
int main(int argc, char** argv)
{
    console_start();
    check_arguments(argc, argv);
    if (!page_fits(console_size()))
        end_with(TOO_SMALL_MESSAGE, 1);
    console_take();
    load(argv[1]);
    console_keys();
    cury = curx = scrx = scry = 0;
    draw_screen();
    keyloop();
    console_end();
    return 0;
}
