// Gathered output: each operation builds its bytes here and they leave in one write.
#ifndef LUMO_OUTPUT_OUTPUT_H
#define LUMO_OUTPUT_OUTPUT_H

// Adds one byte to the output; a newline goes out as carriage return and line feed.
void out_byte(char byte);
// Adds n bytes that hold no newline, as they are; n is at most a row of the page, 80.
void out_bytes(const char* bytes, unsigned n);
// Adds a NUL-ended string to the output.
void out_text(const char* string);
// Writes everything gathered so far to standard output.
void out_flush();

#endif
