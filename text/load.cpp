// Loading: the file read as DOS text into one buffer, in lines of at most 126 characters.
#include "screen/console.h"
#include "screen/output.h"
#include "text/text.h"

char* text;
unsigned short tsize;

// One piece of the file as read: up to 126 characters, an added newline, a NUL.
static char line[128];

#ifndef LUMO_READ_BLOCK
#define LUMO_READ_BLOCK 16384
#endif
// The file is read in large blocks; the text-mode rules are applied byte by byte here.
static char block[LUMO_READ_BLOCK];
static unsigned blocklen, blockpos;
static bool ended;  // the file's end, or a 0x1A byte, was reached

constexpr int END = -1, READ_ERROR = -2;
constexpr char CTRL_Z = 0x1A, CR = 0x0D;

// The next byte of the file as text: carriage returns dropped, 0x1A ends the file.
static int next_byte(int file)
{
    for (;;) {
        if (blockpos == blocklen) {
            if (ended)
                return END;
            int n = file_read(file, block, sizeof block);
            if (n < 0)
                return READ_ERROR;
            if (n == 0) {
                ended = true;
                return END;
            }
            blocklen = static_cast<unsigned>(n);
            blockpos = 0;
        }
        char byte = block[blockpos++];
        if (byte == CTRL_Z) {
            ended = true;
            blocklen = blockpos;
            return END;
        }
        if (byte != CR)
            return static_cast<unsigned char>(byte);
    }
}

// Reads one piece into line as the C line read does: at most 126 characters, stopping after
// a newline. False at the file's end before any character, or on a read error.
static bool read_piece(int file)
{
    int count = 0;
    while (count < LINE_MAX) {
        int byte = next_byte(file);
        if (byte == READ_ERROR)
            return false;
        if (byte == END)
            break;
        line[count++] = static_cast<char>(byte);
        if (byte == '\n')
            break;
    }
    line[count] = '\0';
    return count > 0;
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
    while (read_piece(file)) {
        // A NUL in the file cuts the piece here, like the C line read does.
        unsigned len = 0;
        while (line[len] != '\0')
            len++;
        if (len == 0 || line[len - 1] != '\n') {
            out_text("split long line\n");
            line[len++] = '\n';
        }
        for (unsigned i = 0; i < len; i++)
            text[length++] = line[i];
        text[length] = '\0';
        if (length + FILL_RESERVE > tsize) {
            out_text("can't load complete file\n");
            return;
        }
    }
}

// Loads the named file into the text buffer, writing the load messages. Ends the
// process with status 1, silently, when no buffer can be had.
void load(const char* name)
{
    int file = file_open(name);
    allocate();
    text[0] = '\0';
    if (file < 0) {
        out_text("can't open file\n");
        return;
    }
    blocklen = blockpos = 0;
    ended = false;
    fill(file);
    file_close(file);
}
