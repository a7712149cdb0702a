// Gathered output: each operation builds its bytes here and they leave in one write.
#ifndef LUMO_OUTPUT_OUTPUT_H
#define LUMO_OUTPUT_OUTPUT_H

// The output's size: room for the largest single operation, the screen cleared and the first
// page drawn (control.h holds it to that), with the messages of a load that ends early before
// it. A build may keep less, down to the page alone: the messages then go out in a write of
// their own, the same bytes. The DOS program does (cmake/dos_program.cmake), its output
// sharing one segment with the text buffer.
#ifndef LUMO_OUTPUT_BYTES
#define LUMO_OUTPUT_BYTES 4096
#endif
constexpr unsigned OUTPUT_BYTES = LUMO_OUTPUT_BYTES;

// Adds one byte to the output; a newline goes out as carriage return and line feed.
void out_byte(char byte);
// Room for n more bytes at the output's end, written out first when it has less: where
// they go. n is at most a row of the page and its sequences, far below the output's size.
char* out_room(unsigned n);
// Keeps the first n bytes put in the room out_room gave, as they are (a newline included).
void out_added(unsigned n);
// Adds a NUL-ended string to the output.
void out_text(const char* string);
// Writes everything gathered so far to standard output.
void out_flush();
// The count of bytes gathered since the last write.
extern unsigned outlen;
// Forgets everything gathered since the last write, unwritten. Whatever one key draws fits in
// the output (a page at most), so a key's bytes gathered after a write are all still here.
inline void out_drop()
{
    outlen = 0;
}

#endif
