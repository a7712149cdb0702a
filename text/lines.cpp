// The lines of the text: where a line starts, found from the place found last.
#include "text/text.h"

// The place found last: line kept_line of the text kept_text starts at kept_start.
// Walking from the start of the text to line n on every redraw finds the same place;
// keeping it changes only the cost, which becomes the distance from the line found
// last (one line for a one-line scroll) instead of the depth in the text. It is keyed
// to the text it was found in and forgotten by every load, so it is never stale.
static const char* kept_text;
static const char* kept_start;
static short kept_line;

void forget_line_start()
{
    kept_text = nullptr;
}

// Where the line after the one at start begins, or nullptr when that line is not ended
// by a newline (the text ends there).
static const char* next_line(const char* start)
{
    for (;; start++) {
        if (static_cast<unsigned char>(*start) > '\n')
            continue;  // most bytes: neither a newline nor the end, passed with one test
        if (*start == '\0')
            return nullptr;
        if (*start == '\n')
            return start + 1;
    }
}

// Where the line before the one at start begins; start is not the text's first line.
static const char* previous_line(const char* start)
{
    const char* begin = start - 1;  // the newline that ends the line before
    while (begin != text && begin[-1] != '\n')
        begin--;
    return begin;
}

// A negative n has no line; past the text's end the place stays at its last line.
const char* line_start(short n)
{
    if (n < 0)
        return nullptr;
    if (kept_text != text) {
        kept_text = text;
        kept_start = text;
        kept_line = 0;
    }
    for (; kept_line < n; kept_line++) {
        const char* next = next_line(kept_start);
        if (next == nullptr)
            return nullptr;  // the place stays at the last line there is
        kept_start = next;
    }
    for (; kept_line > n; kept_line--)
        kept_start = previous_line(kept_start);
    return kept_start;
}
