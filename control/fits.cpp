// Whether the console can show the page at all.
#include "control/control.h"
#include "screen/screen.h"

// A size of 0 rows or 0 columns tells nothing (a file, a pipe, a terminal nobody sized), and lumo
// goes on there; a console that tells its size must hold all 25 rows of 80 columns.
bool page_fits(ConsoleSize size)
{
    if (size.rows == 0 || size.columns == 0)
        return true;
    return size.rows >= ROWS && size.columns >= COLUMNS;
}
