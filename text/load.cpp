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

// Sixteen bytes looked at at once, as GCC's and clang's vectors give them on every CPU: an SSE2
// register on x86-64, plain words on a CPU without vectors. Lane i is the byte at i in memory
// on every CPU, so the same bytes get the same answer everywhere.
using Lanes = unsigned char __attribute__((vector_size(16)));
using LaneHalves = unsigned long long __attribute__((vector_size(16)));
constexpr unsigned LANES = sizeof(Lanes);
// A turn of the loader's fast path: eight vectors, whose newlines make a byte of bits.
constexpr unsigned TURN_VECTORS = 8, TURN_BYTES = TURN_VECTORS * LANES;

// True when any lane holds a bit. The vectors are passed by reference, as a 32-bit x86 without
// SSE would pass them otherwise than one with it, which GCC warns of.
static inline bool lanes_any(const Lanes& lanes)
{
    LaneHalves halves = reinterpret_cast<LaneHalves>(lanes);
    return (halves[0] | halves[1]) != 0;
}

// Every lane's bits together, ORed into one byte.
static inline unsigned lanes_or(const Lanes& lanes)
{
    LaneHalves halves = reinterpret_cast<LaneHalves>(lanes);
    unsigned long long word = halves[0] | halves[1];
    word |= word >> 32;
    word |= word >> 16;
    word |= word >> 8;
    return static_cast<unsigned>(word & 0xFF);
}

// What a turn's newlines, a bit for each vector that holds one (the first vector's highest),
// allow: the vectors without a newline that may come before the turn, -1 when the turn is
// not to be copied whole, and the vectors without one that end it. A piece that reaches its
// 126th character spans six whole vectors without a newline; a stretch of five at most, the
// piece's characters before the turns counted as the vectors they fill, keeps every piece
// below 112 characters, also the one that the last turn leaves unended.
struct NewlineRuns {
    signed char before[256];
    unsigned char after[256];
};

// The runs of every byte of newline bits.
static constexpr NewlineRuns newline_runs()
{
    NewlineRuns runs = {};
    for (unsigned bits = 0; bits < 256; bits++) {
        int leading = -1, run = 0, longest = 0;
        for (int k = 7; k >= 0; k--) {
            if ((bits >> k & 1) == 0) {
                run++;
                continue;
            }
            if (leading < 0)
                leading = run;
            longest = run > longest ? run : longest;
            run = 0;
        }
        bool whole = leading >= 0 && longest <= 5 && run <= 5;
        runs.before[bits] = static_cast<signed char>(whole ? 5 - leading : -1);
        runs.after[bits] = static_cast<unsigned char>(run);
    }
    return runs;
}
static constexpr NewlineRuns NEWLINE_RUNS = newline_runs();

// Copies whole turns of the bytes at from to to, up to turns of them, while a turn holds no
// byte that a rule applies to but newlines, and no piece can reach its 126th character in it;
// returns the bytes copied, a multiple of TURN_BYTES. taken is the piece's characters before
// from, counted as the vectors they fill. A vector's 16 bytes cost about eight instructions on
// x86-64 and a turn's newlines and its tests some thirty more, which buy the loader 0.77
// instructions a byte against 2.0 with the word scan alone on bench/counts.py's numbered
// lines, and 0.77 against 3.0 on its text like source code (musl).
static unsigned copy_lines(const char* from, char* to, unsigned turns, unsigned taken)
{
    int quiet = static_cast<int>((taken + LANES - 1) / LANES);  // vectors without a newline
    unsigned done = 0;
    for (; turns > 0; turns--, done += TURN_BYTES) {
        // Moved by 0x15, the bytes that a rule other than the newline's applies to (NUL, CR,
        // 0x1A) come below 0x19, and with them 0x01 to 0x07 and 0x10 to 0x1F, which only send
        // the turn the slow way; the tab, the newline (to 0x1F), the other control bytes and
        // all from 0x20 up come from 0x19 up. Each lane of found gathers a bit from each
        // vector: whether it holds a newline there.
        Lanes lowest = ~Lanes{}, found = Lanes{};
        const char* in = from + done;
        char* out = to + done;
#pragma GCC unroll 8
        for (unsigned k = 0; k < TURN_VECTORS; k++, in += LANES, out += LANES) {
            Lanes bytes;
            __builtin_memcpy(&bytes, in, LANES);
            __builtin_memcpy(out, &bytes, LANES);
            Lanes moved = bytes ^ 0x15;
            lowest = moved < lowest ? moved : lowest;
            found = found + found - reinterpret_cast<Lanes>(moved == ('\n' ^ 0x15));
        }
        Lanes rules = reinterpret_cast<Lanes>(lowest < 0x19);
        if (lanes_any(rules))
            break;
        unsigned newlines = lanes_or(found);
        if (quiet > NEWLINE_RUNS.before[newlines])
            break;
        quiet = NEWLINE_RUNS.after[newlines];
    }
    return done;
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

// After a run of whole turns copied up to filled: where the piece being read starts, after
// the text's last newline, which every turn copied holds, at most a few vectors back.
static char* piece_start(char* filled, const char* line)
{
    char* start = filled;
    while (start != line && start[-1] != '\n')
        start--;
    return start;
}

// Where the fast path stands in the block: it is tried from next on, and after a try that
// copied nothing it waits wait bytes more than the last time before the next.
struct FastPath {
    const char* next;
    unsigned wait;
};

// Copies the whole turns of the block from from up to end that need no rule but the newline
// to filled, while they end before the fill limit, and returns the bytes copied; taken is the
// piece's characters so far. A turn that is not taken is read the slow way before the next
// try. In a text of CR LF lines or of long ones every turn fails, so each try that copies
// nothing doubles the bytes read the slow way before the next. Not inlined and given the
// piece's values, not the piece, so that fill keeps the piece in registers through the slow
// way: a text of CR LF lines loads in 5.1 instructions a byte (4.9 without the turns) rather
// than in 5.7.
__attribute__((noinline)) static unsigned take_turns(const char* from, const char* end,
                                                     char* filled, const char* limit,
                                                     unsigned taken, FastPath& fast)
{
    if (filled > limit)
        return 0;
    unsigned left = static_cast<unsigned>(end - from), room = static_cast<unsigned>(limit - filled);
    unsigned turns = (left < room ? left : room) / TURN_BYTES;
    if (turns == 0)
        return 0;
    unsigned copied = copy_lines(from, filled, turns, taken);
    if (copied == 0) {
        fast.wait = fast.wait < sizeof block ? 2 * fast.wait : fast.wait;
        fast.next = from + (fast.wait < left ? fast.wait : left);
        return 0;
    }
    fast.wait = TURN_BYTES;
    fast.next = from + copied + (left - copied > TURN_BYTES ? TURN_BYTES : left - copied);
    return copied;
}

// Copies the block's whole turns from from on to the text that need no rule but the newline,
// where the fast path may be tried and no NUL has cut the piece, and returns their bytes; the
// piece being read then starts after the last newline of them.
static unsigned copy_turns(Filling& at, const char* from, const char* end, FastPath& fast)
{
    if (from < fast.next || at.cut)
        return 0;
    unsigned copied = take_turns(from, end, at.filled, at.limit, at.taken, fast);
    if (copied > 0) {
        at.filled += copied;
        at.line = piece_start(at.filled, at.line);
        at.taken = static_cast<unsigned>(at.filled - at.line);
    }
    return copied;
}

// Appends the file's pieces to the text until its end, a 0x1A byte, a read error or the
// fill limit. Whole turns of lines that need no rule but their newlines are copied as they
// are, 16 bytes at a time; between two bytes that need a rule the block is copied as it is,
// a word at a time; the rest of a piece cut by a NUL is copied too, but filled does not move
// over it.
static void fill(int file)
{
    Filling at = {text, text, text + (tsize - FILL_RESERVE), 0, false};
    const char *from = block, *end = block;  // the block's bytes read and not yet taken
    FastPath fast = {block, TURN_BYTES};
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
            fast.next = block;
        }
        if constexpr (WORD_SCAN)
            from += copy_turns(at, from, end, fast);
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
