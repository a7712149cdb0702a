// Gathered output: each operation builds its bytes here and they leave in one write.
#include "output/output.h"

#include "platform/platform.h"

// The gathered bytes; output.h says what OUTPUT_BYTES holds. Full, it is written out before
// the next byte, so that nothing is lost and only the writes fall elsewhere.
static char outbuf[OUTPUT_BYTES];
unsigned outlen;

void out_flush()
{
    if (outlen == 0)
        return;
    console_write(outbuf, outlen);
    outlen = 0;
}

static void out_raw(char byte)
{
    if (outlen == sizeof outbuf)
        out_flush();
    outbuf[outlen++] = byte;
}

void out_byte(char byte)
{
    if (byte == '\n')
        out_raw('\r');
    out_raw(byte);
}

// A row of the page is built in place, straight in the output, rather than copied there.
char* out_room(unsigned n)
{
    if (outlen + n > sizeof outbuf)
        out_flush();
    return outbuf + outlen;
}

void out_added(unsigned n)
{
    outlen += n;
}

void out_text(const char* string)
{
    while (*string)
        out_byte(*string++);
}
