// Loading: the file read as DOS text into one buffer, in lines of at most 126 characters.
#include "output/output.h"
#include "platform/platform.h"
#include "text/text.h"

char* text;
unsigned short tsize;

// One piece of the file as read: up to 126 characters, an added newline, a NUL. It is read
// straight to the end of the text, so that appending it costs nothing; the fill limit
// leaves far more room there than the 128 bytes a piece can take.
static char* line;

#ifndef LUMO_READ_BLOCK
#define LUMO_READ_BLOCK 16384
#endif
// The file is read in large blocks; the text-mode rules are applied byte by byte here.
static char block[LUMO_READ_BLOCK];
static unsigned blocklen, blockpos;
static bool ended;  // the file's end, or a 0x1A byte, was reached

constexpr char CTRL_Z = 0x1A, CR = 0x0D;

// True for the bytes above 0x1A, most of any text: no reading rule applies to them.
static bool no_rule_for(char byte)
{
    return static_cast<unsigned char>(byte) > CTRL_Z;
}

// Fills the block with the file's next bytes: their count, 0 at the file's end, -1 on a
// read error.
static int refill(int file)
{
    if (ended)
        return 0;
    out_flush();  // the messages due so far go out before a read that may wait
    int n = file_read(file, block, sizeof block);
    if (n == 0)
        ended = true;
    if (n > 0) {
        blocklen = static_cast<unsigned>(n);
        blockpos = 0;
    }
    return n;
}

// Reads one piece into line as the C line read does: at most 126 characters, stopping after
// a newline; carriage returns are dropped and 0x1A ends the file. Returns the piece's length
// up to its first NUL, which cuts it like the C line read does; -1 at the file's end before
// any character, or on a read error.
// The rules and the fast copy share one loop on purpose: the loader's speed rests on it.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
static int read_piece(int file)
{
    int count = 0, cut = -1;
    while (count < LONGEST_LINE) {
        if (blockpos == blocklen) {
            int n = refill(file);
            if (n < 0)
                return -1;
            if (n == 0)
                break;
        }
        // Bytes above 0x1A, most of any text, need no rule: they are copied in one tight run.
        unsigned run = blocklen - blockpos, room = static_cast<unsigned>(LONGEST_LINE - count);
        if (run > room)
            run = room;
        const char* from = block + blockpos;
        char* to = line + count;
        unsigned plain = 0;
        while (plain < run && no_rule_for(from[plain])) {
            to[plain] = from[plain];
            plain++;
        }
        blockpos += plain;
        count += static_cast<int>(plain);
        if (plain == run)
            continue;
        // One byte that a rule may apply to.
        char byte = block[blockpos++];
        if (byte == CTRL_Z) {
            ended = true;
            blocklen = blockpos;
            break;
        }
        if (byte == CR)
            continue;
        if (byte == '\0' && cut < 0)
            cut = count;
        line[count++] = byte;
        if (byte == '\n')
            break;
    }
    line[count] = '\0';
    if (count == 0)
        return -1;
    return cut < 0 ? count : cut;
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

// Appends the pieces of the file to the text until its end or the fill limit.
static void fill(int file)
{
    unsigned length = 0;
    for (;;) {
        line = text + length;
        int piece = read_piece(file);
        if (piece < 0) {
            line[0] = '\0';  // the text ends before a piece cut short by a read error
            return;
        }
        unsigned len = static_cast<unsigned>(piece);
        if (len == 0 || line[len - 1] != '\n') {
            out_text("split long line\n");
            line[len++] = '\n';
        }
        line[len] = '\0';
        length += len;
        if (length + FILL_RESERVE > tsize) {
            out_text("can't load complete file\n");
            return;
        }
    }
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
    blocklen = blockpos = 0;
    ended = false;
    fill(file);
    file_close(file);
}
