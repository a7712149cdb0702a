// lumo FILE: shows the file in an 80x25 window that the movement keys move over.
#include "control/control.h"
#include "output/output.h"
#include "platform/platform.h"
#include "screen/screen.h"
#include "text/text.h"

// Writes why lumo cannot run and ends with status 1, before any file is touched.
[[noreturn]] static void refuse(const char* message)
{
    out_text(message);
    out_flush();
    process_exit(1);
}

// Checks the command line and the terminal's size, takes the console, loads the file, draws the
// first page and runs the keys. Nothing waits for the terminal before the checks are done.
int main(int argc, char** argv)
{
    console_start();
    check_arguments(argc, argv);
    if (!page_fits(console_size()))
        refuse(TOO_SMALL_MESSAGE);
    console_take();
    load(argv[1]);
    console_keys();
    cury = curx = scrx = scry = 0;
    draw_screen();
    keyloop();
    console_end();
    return 0;
}
