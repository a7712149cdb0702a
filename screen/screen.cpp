// Drawing: the cursor position, the key-code display and the page redraw.
#include "screen/screen.h"

#include "output/output.h"
#include "platform/platform.h"
#include "screen/sequences.h"
#include "text/text.h"
#include "text/words.h"

// The view, set at start-up and by the movement keys; screen.h says what each holds.
short cury, curx, scry, scrx;

// The cursor position sequence, rewritten in place: the row's and the column's two digits.
static CupTemplate cup = CURSOR_POSITION;
// The key-code display, rewritten in place: "<", high digit, low digit, ">".
static char hex[5] = "<00>";

// The digits are always two: row and column are counted from 1 on the terminal.
void setCursor(short y, short x)
{
    short r = static_cast<short>(y + 1), k = static_cast<short>(x + 1);
    cup.bytes[CUP_ROW_TENS] = static_cast<char>('0' + r / 10);
    cup.bytes[CUP_ROW_UNITS] = static_cast<char>('0' + r % 10);
    cup.bytes[CUP_COL_TENS] = static_cast<char>('0' + k / 10);
    cup.bytes[CUP_COL_UNITS] = static_cast<char>('0' + k % 10);
    out_text(cup.bytes);
}

// One hexadecimal digit, upper case.
static char hexdigit(short value)
{
    char digit = static_cast<char>('0' + value);
    return digit > '9' ? static_cast<char>(digit + 7) : digit;
}

void hexputs(short i)
{
    hex[1] = hexdigit(static_cast<short>(i / 16));
    hex[2] = hexdigit(static_cast<short>(i % 16));
    out_text(hex);
}

// True for the bytes 0x80..0x9F: the C1 control functions of an 8-bit terminal, and the
// second byte of their UTF-8 form after 0xC2.
static bool c1_byte(unsigned char byte)
{
    return (byte & 0xE0) == 0x80;
}

// A text byte as the page shows it on an 8-bit terminal or a code-page console, given the
// bytes beside it in the text: a tab becomes a space, since the terminal would move the rest
// of the row on to its next tab stop; control bytes become "?", and so do both bytes of the
// UTF-8 form of a C1 control (0xC2, then 0x80 to 0x9F) and, on an 8-bit terminal, every byte
// 0x80 to 0x9F, so that a file cannot drive the terminal with sequences of its own.
static char visible(unsigned char before, unsigned char byte, unsigned char after, bool eight_bit)
{
    if (byte >= 0x20 && byte < 0x7F)
        return static_cast<char>(byte);  // most bytes: printable ASCII, shown as they are
    if (byte == '\t')
        return ' ';
    if (byte < 0x20 || byte == 0x7F)
        return '?';
    if (byte == 0xC2 && c1_byte(after))
        return '?';
    if (c1_byte(byte) && (eight_bit || before == 0xC2))
        return '?';
    return static_cast<char>(byte);
}

// Whether the program can meet a UTF-8 terminal. The DOS console never is one (it shows
// every byte as a letter of its code page), and there the rule's code would take a kilobyte
// step of the text buffer, which shares the program's one segment; the DOS build leaves it out.
#ifndef LUMO_UTF8_RULE
#define LUMO_UTF8_RULE 1
#endif
constexpr bool UTF8_RULE = LUMO_UTF8_RULE != 0;

// The length of the valid UTF-8 sequence at bytes when it lies whole within the n bytes
// there, 2 to 4; 0 for none. Overlong forms, surrogates and code points past U+10FFFF are
// not valid: the second byte's range depends on the lead.
static unsigned utf8_length(const unsigned char* bytes, unsigned n)
{
    unsigned char lead = bytes[0], low = 0x80, high = 0xBF;
    unsigned length = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : low;    // below: an overlong form
        high = lead == 0xED ? 0x9F : high;  // above: a surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : low;    // below: an overlong form
        high = lead == 0xF4 ? 0x8F : high;  // above: past U+10FFFF
    }
    if (length == 0 || length > n || bytes[1] < low || bytes[1] > high)
        return 0;
    for (unsigned i = 2; i < length; i++) {
        if ((bytes[i] & 0xC0) != 0x80)
            return 0;
    }
    return length;
}

// Puts the bytes from ptr as a UTF-8 terminal is shown them, of the n that the row still
// shows, at to, and returns their count (as many as were taken). A valid sequence whole
// within the row is text, written as it is; its C1 controls, 0xC2 then 0x80 to 0x9F, are
// not, and show as "??", as everywhere. Any other byte 0x80 to 0x9F would be a C1 control to
// the terminal and shows as "?": judged on the row's own bytes, a sequence that the window's
// edge cuts shows "?" for its visible bytes 0x80 to 0x9F.
static unsigned put_utf8(const char* ptr, unsigned n, char* to)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(ptr);
    if (bytes[0] < 0x80) {
        *to = visible('\n', bytes[0], '\n', false);  // ASCII: the neighbours do not matter
        return 1;
    }
    unsigned length = utf8_length(bytes, n);
    if (length == 0) {
        // Also the first half of a C1 control's UTF-8 form that the window's edge cuts, as
        // on the other consoles.
        bool c1_half = bytes[0] == 0xC2 && c1_byte(bytes[1]);
        *to = c1_byte(bytes[0]) || c1_half ? '?' : ptr[0];
        return 1;
    }
    bool c1_control = bytes[0] == 0xC2 && c1_byte(bytes[1]);
    for (unsigned i = 0; i < length; i++)
        to[i] = c1_control ? '?' : ptr[i];
    return length;
}

// True where a line stops: at its newline, or at the NUL after the last line.
static bool line_ends(char byte)
{
    return byte == '\n' || byte == '\0';
}

// The top bit of each byte of word that is not printable ASCII, exact up to the first one.
static Word odd_bytes(Word word)
{
    return bytes_below(word, 0x20) | bytes_high(word) | bytes_equal(word, 0x7F);
}

// Copies the printable ASCII at from, up to n bytes of it, to to, and returns its count:
// most of a row, shown as it is whatever stands beside it. Whole words are looked at while
// one fits in n, so a word may be read past the line's end (the text buffer has a word's
// room after its NUL), but nothing is written past to + n.
static unsigned copy_printable(const char* from, char* to, unsigned n)
{
    unsigned done = 0;
    for (; WORD_SCAN && n - done >= WORD_BYTES; done += WORD_BYTES) {
        Word word = load_word(from + done);
        store_word(to + done, word);
        Word odd = odd_bytes(word);
        if (odd != 0)
            return done + first_flagged(odd);
    }
    for (; done < n; done++) {
        unsigned char byte = static_cast<unsigned char>(from[done]);
        if (byte < 0x20 || byte >= 0x7F)
            break;
        to[done] = from[done];
    }
    return done;
}

// Puts the columns scrx to scrx + 79 of the line at ptr as the page shows them on the
// charset at row, their count in shown, and returns where the line stops. A byte that is not
// printable ASCII is judged on a UTF-8 terminal with the row's bytes after it, elsewhere
// with the bytes beside it in the text, also where the window's edge cuts them off.
static const char* draw_row(const char* ptr, Charset charset, char* row, unsigned& shown)
{
    const char* start = ptr;
    for (short x = 0; x < scrx && !line_ends(*ptr); x++)
        ptr++;
    char *to = row, *end = row + COLUMNS;
    for (;;) {
        unsigned plain = copy_printable(ptr, to, static_cast<unsigned>(end - to));
        ptr += plain;
        to += plain;
        if (to == end || line_ends(*ptr))
            break;
        if (UTF8_RULE && charset == Charset::utf8) {
            unsigned taken = put_utf8(ptr, static_cast<unsigned>(end - to), to);
            ptr += taken;
            to += taken;
            continue;
        }
        unsigned char before = ptr == start ? '\n' : static_cast<unsigned char>(ptr[-1]);
        *to++ = visible(before, static_cast<unsigned char>(*ptr),
                        static_cast<unsigned char>(ptr[1]), charset == Charset::eight_bit);
        ptr++;
    }
    shown = static_cast<unsigned>(to - row);
    while (!line_ends(*ptr))
        ptr++;
    return ptr;
}

// The bytes of ERASE_LINE, which begins every row.
constexpr unsigned ERASE_BYTES = sizeof ERASE_LINE - 1;

// Adds one row of the page, erased and then drawn, in one piece of the output; returns
// where its line stops.
static const char* add_row(const char* ptr, Charset charset)
{
    char* room = out_room(ERASE_BYTES + COLUMNS);
    for (unsigned i = 0; i < ERASE_BYTES; i++)
        room[i] = ERASE_LINE[i];
    unsigned shown = 0;
    ptr = draw_row(ptr, charset, room + ERASE_BYTES, shown);
    out_added(ERASE_BYTES + shown);
    return ptr;
}

void show()
{
    Charset charset = console_charset();
    const char* ptr = line_start(scry);
    if (ptr == nullptr)
        goto failed;
    setCursor(0, 0);
    for (short y = ROWS;;) {
        ptr = add_row(ptr, charset);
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
    out_text(RAN_OUT_MESSAGE);
    setCursor(cury, curx);
}
