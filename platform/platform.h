// The platform behind lumo: the console, the viewed file, memory and the process.
// The core calls only these functions; each platform gives them in one source file.
#ifndef LUMO_PLATFORM_PLATFORM_H
#define LUMO_PLATFORM_PLATFORM_H

// What read_key returns besides a key code 0..255.
enum : short {
    KEYS_ENDED = -1,  // key input has ended: the key loop stops
    KEY_REDRAW = -2   // the screen was taken away and given back, or resized: draw it again
};

// The output's size in character cells; 0 rows and 0 columns where it tells none (a file, a
// pipe, a pseudo-terminal that nobody sized).
struct ConsoleSize {
    unsigned short rows;
    unsigned short columns;
};

// How the output shows the bytes 0x80..0xFF of the text.
enum class Charset : unsigned char {
    utf8,       // a terminal that decodes UTF-8: a byte 0x80..0x9F outside a sequence is a control
    eight_bit,  // a terminal of 8-bit characters: every byte 0x80..0x9F is a control function
    code_page   // a console that shows every byte as a letter of its code page, never a control
};

// Learns what the output is, its size and its character set, and readies the process for the
// run; the console itself is left as it was found, so that lumo may still refuse to run.
void console_start();
// The output's size as console_start learned it.
ConsoleSize console_size();
// Takes the console for the run: raw, unechoed keys where they come from a terminal.
void console_take();
// The file is loaded: from now on every key, Ctrl-C included, goes to read_key. Until then a
// terminal's Ctrl-C may end the program, so that a file that never comes traps nobody.
void console_keys();
// Puts the console back as it was found; harmless when called again.
void console_end();
// Writes all n bytes to standard output, unchanged; a failed write is ignored.
void console_write(const char* bytes, unsigned n);
// How the output shows the bytes 0x80..0xFF, as console_start learned it.
Charset console_charset();
// Waits for the next key and returns its code 0..255, or KEYS_ENDED or KEY_REDRAW. The end of
// redirected keys is KEYS_ENDED, and lumo ends with status 0; a read that fails ends the process
// with status 1 (process_exit), on every platform.
short read_key();

// Opens the named file for reading; -1 when it cannot be opened or is a directory.
int file_open(const char* name);
// Reads up to n bytes of the file; the count read, 0 at its end, -1 on a read error.
int file_read(int file, char* bytes, unsigned n);
// Closes a file that file_open opened.
void file_close(int file);

// Allocates one block of size bytes for the whole run; nullptr when there is no room.
char* memory_alloc(unsigned size);

// Restores the console and ends the process with the given status.
[[noreturn]] void process_exit(int status);

#endif
