// Drawing: the cursor position, the key-code display and the page redraw.
#include "screen/screen.h"

#include "output/output.h"
#include "screen/sequences.h"
#include "text/text.h"

// The key-code display, rewritten in place: "<", high digit, low digit, ">".
static char hex[5] = "<00>";

// Sends the cursor to row y, column x, both counted from 0.
void setCursor(short y, short x)
{
    short r = static_cast<short>(y + 1), k = static_cast<short>(x + 1);
    cup[CUP_ROW_TENS] = static_cast<char>('0' + r / 10);
    cup[CUP_ROW_UNITS] = static_cast<char>('0' + r % 10);
    cup[CUP_COL_TENS] = static_cast<char>('0' + k / 10);
    cup[CUP_COL_UNITS] = static_cast<char>('0' + k % 10);
    out_text(cup);
}

// One hexadecimal digit, upper case.
static char hexdigit(short value)
{
    char digit = static_cast<char>('0' + value);
    return digit > '9' ? static_cast<char>(digit + 7) : digit;
}

// Shows a key code 0..255 as "<", two upper-case hex digits and ">".
void hexputs(short i)
{
    hex[1] = hexdigit(static_cast<short>(i / 16));
    hex[2] = hexdigit(static_cast<short>(i % 16));
    out_text(hex);
}

// A text byte as the page shows it: control bytes other than tab become "?", so that
// a file cannot drive the terminal with sequences of its own.
static char visible(char byte)
{
    unsigned char b = static_cast<unsigned char>(byte);
    return (b < 0x20 && b != '\t') || b == 0x7F ? '?' : byte;
}

// True where a line stops: at its newline, or at the NUL after the last line.
static bool line_ends(char byte)
{
    return byte == '\n' || byte == '\0';
}

// Adds the columns scrx to scrx + 79 of the line at ptr as the page shows them, gathered
// and added in one call, and returns where the line stops.
static const char* draw_row(const char* ptr)
{
    char row[COLUMNS];
    unsigned shown = 0;
    for (short x = 0; x < scrx && !line_ends(*ptr); x++)
        ptr++;
    for (; shown < COLUMNS && !line_ends(*ptr); ptr++)
        row[shown++] = visible(*ptr);
    while (!line_ends(*ptr))
        ptr++;
    out_bytes(row, shown);
    return ptr;
}

// Draws the page from text line scry and column scrx, or reports that the text ran out.
// Either way the cursor ends at (cury, curx).
void show()
{
    const char* ptr = line_start(scry);
    if (ptr == nullptr)
        goto failed;
    setCursor(0, 0);
    for (short y = ROWS;;) {
        out_text(ERASE_LINE);
        ptr = draw_row(ptr);
        if (*ptr == '\0')
            goto failed;
        ptr++;
        if (--y == 0)
            break;
        out_byte('\n');
    }
    setCursor(cury, curx);
    return;
failed:
    out_text("show() failed\n");
    setCursor(cury, curx);
}
