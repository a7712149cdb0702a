// lumo FILE: shows the file in an 80x25 window that the movement keys move over.
#include "control/control.h"
#include "output/output.h"
#include "platform/platform.h"
#include "screen/screen.h"
#include "screen/sequences.h"
#include "text/text.h"

// Checks the command line, loads the file, draws the first page and runs the keys.
int main(int argc, char** argv)
{
    console_start();
    if (argc != 2) {
        out_text("usage: lumo filename\n");
        out_flush();
        process_exit(1);
    }
    load(argv[1]);
    console_keys();
    cury = curx = scrx = scry = 0;
    setCursor(cury, curx);
    out_text(ERASE_SCREEN);
    show();
    keyloop();
    console_end();
    return 0;
}
