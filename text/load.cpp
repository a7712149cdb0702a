// Loading: the file read as DOS text into one buffer, in lines of at most 126 characters.
#include "output/output.h"
#include "platform/platform.h"
#include "text/text.h"
#include "text/words.h"

char* text;
unsigned short tsize;

#ifndef LUMO_READ_BLOCK
#define LUMO_READ_BLOCK 16384
#endif
// The file is read in large blocks; the text-mode rules are applied to them as they are copied.
static char block[LUMO_READ_BLOCK];

constexpr char CTRL_Z = 0x1A, CR = 0x0D;

// The last piece may pass the fill limit by its 126 characters and a newline; the NUL and
// the room the page reads past it must still fit.
static_assert(FILL_RESERVE >= LONGEST_LINE + 2 + TEXT_PADDING, "the fill limit leaves no room");

// True for the bytes above 0x1A, most of any text: no reading rule applies to them.
static bool no_rule_for(char byte)
{
    return static_cast<unsigned char>(byte) > CTRL_Z;
}

// Copies the bytes at from that need no rule, up to run of them, to to, and returns their
// count. Whole words are looked at and copied while two fit in run, so the bytes between two
// rule bytes cost a few instructions a word rather than a few a byte; a word's copy may
// write bytes after the count, but never past to + run.
static unsigned copy_plain(const char* from, char* to, unsigned run)
{
    constexpr unsigned TURN = 2 * WORD_BYTES;
    constexpr Word RULE_LIMIT = EVERY_BYTE * (CTRL_Z + 1);
    const char* at = from;
    if constexpr (WORD_SCAN) {
        // Two words a turn, with one quick test for both: a byte below 0x1B borrows into its top
        // bit, and so does one from 0x9B up, which the exact test then clears. Text in ASCII
        // passes with the quick test alone.
        for (const char* whole = from + (run - run % TURN); at != whole; at += TURN, to += TURN) {
            Word first = load_word(at), second = load_word(at + WORD_BYTES);
            store_word(to, first);
            store_word(to + WORD_BYTES, second);
            if ((((first - RULE_LIMIT) | (second - RULE_LIMIT)) & HIGH_BITS) == 0)
                continue;
            Word rules = bytes_below(first, CTRL_Z + 1);
            if (rules != 0)
                return static_cast<unsigned>(at - from) + first_flagged(rules);
            rules = bytes_below(second, CTRL_Z + 1);
            if (rules != 0)
                return static_cast<unsigned>(at - from) + WORD_BYTES + first_flagged(rules);
        }
    }
    for (const char* end = from + run; at != end && no_rule_for(*at); at++)
        *to++ = *at;
    return static_cast<unsigned>(at - from);
}

// Fills the block with the file's next bytes: their count, 0 at the file's end, -1 on a
// read error.
static int refill(int file)
{
    out_flush();  // the messages due so far go out before a read that may wait
    return file_read(file, block, sizeof block);
}

// The text as it is built from the file, piece by piece as the C line read reads it: at most
// 126 characters, stopping after a newline. It lives in fill's frame, so that the compiler
// keeps it in registers through the loop that every line of the file passes.
struct Filling {
    char* filled;    // where the text has come to
    char* line;      // where the piece being read starts in it
    char* limit;     // a piece that ends past here is the last: the fill limit
    unsigned taken;  // the piece's characters read so far; a carriage return is not one
    bool cut;        // a NUL has cut the piece: the rest of it is read but not kept, as the
                     // C line read's string ends at the NUL
};

// Ends the piece being read, with its own newline or, when it has none, with one added and
// the message; the next piece starts after it. False when the text has reached the fill
// limit: loading stops, the piece kept.
static bool end_piece(Filling& at, bool own_newline)
{
    if (!own_newline) {
        out_text("split long line\n");
        *at.filled++ = '\n';
    }
    if (at.filled > at.limit) {
        out_text("can't load complete file\n");
        return false;
    }
    at.line = at.filled;
    at.taken = 0;
    at.cut = false;
    return true;
}

// Takes one byte that a rule may apply to; false when loading stops there.
static bool take_rule_byte(Filling& at, char byte)
{
    if (byte == '\n') {
        if (!at.cut)
            *at.filled++ = byte;
        return end_piece(at, !at.cut);
    }
    if (byte == CTRL_Z) {
        if (at.taken > 0)
            end_piece(at, false);
        return false;  // the file ends here, as DOS text reading ends it
    }
    if (byte == CR)
        return true;  // dropped, as DOS text reading drops it
    if (byte == '\0')
        at.cut = true;
    if (!at.cut)
        *at.filled++ = byte;
    return ++at.taken < LONGEST_LINE || end_piece(at, false);
}

// Appends the file's pieces to the text until its end, a 0x1A byte, a read error or the
// fill limit. Between two bytes that need a rule the block is copied as it is, a word at a
// time; the rest of a piece cut by a NUL is copied too, but filled does not move over it.
static void fill(int file)
{
    Filling at = {text, text, text + (tsize - FILL_RESERVE), 0, false};
    const char *from = block, *end = block;  // the block's bytes read and not yet taken
    for (;;) {
        if (from == end) {
            int n = refill(file);
            if (n < 0) {
                at.filled = at.line;  // the piece being read is lost with the read
                break;
            }
            if (n == 0) {
                if (at.taken > 0)
                    end_piece(at, false);
                break;
            }
            from = block;
            end = block + n;
        }
        unsigned run = static_cast<unsigned>(end - from), room = LONGEST_LINE - at.taken;
        if (run > room)
            run = room;
        unsigned plain = copy_plain(from, at.filled, run);
        from += plain;
        at.taken += plain;
        if (!at.cut)
            at.filled += plain;
        // The run stopped at a rule byte, at the piece's 126th character or at the block's end.
        bool going = plain < run ? take_rule_byte(at, *from++)
                                 : at.taken < LONGEST_LINE || end_piece(at, false);
        if (!going)
            break;
    }
    *at.filled = '\0';
}

// Takes the largest buffer of the descending sizes that can be had; none ends the process.
static void allocate()
{
    for (tsize = TSIZE_MAX; tsize >= TSIZE_MIN; tsize -= TSIZE_STEP) {
        text = memory_alloc(tsize);
        if (text)
            return;
    }
    process_exit(1);
}

// The file is opened before the buffer is sought: with no memory, a missing file ends lumo
// silently too.
void load(const char* name)
{
    int file = file_open(name);
    allocate();
    text[0] = '\0';
    forget_line_start();
    if (file < 0) {
        out_text("can't open file\n");
        return;
    }
    fill(file);
    file_close(file);
}
