// The platform behind lumo: the console, the viewed file, memory and the process.
// The core calls only these functions; each platform gives them in one source file.
#ifndef LUMO_PLATFORM_PLATFORM_H
#define LUMO_PLATFORM_PLATFORM_H

// What read_key returns besides a key code 0..255.
enum : short {
    KEYS_ENDED = -1,  // key input has ended: the key loop stops
    KEY_REDRAW = -2   // the screen was taken away and given back, or resized: draw it again
};

// Prepares the console for the run: raw, unechoed keys where they come from a terminal. A
// console too small for the page (console_too_small) is left as it was found.
void console_start();
// True when the output is a console whose size console_start could learn and that has fewer
// than 25 rows or fewer than 80 columns: the page cannot be shown there, and lumo ends.
bool console_too_small();
// The file is loaded: from now on every key, Ctrl-C included, goes to read_key. Until then a
// terminal's Ctrl-C may end the program, so that a file that never comes traps nobody.
void console_keys();
// Puts the console back as it was found; harmless when called again.
void console_end();
// Writes all n bytes to standard output, unchanged; a failed write is ignored.
void console_write(const char* bytes, unsigned n);
// True when the terminal takes every byte 0x80..0x9F as a control function (a character set
// of 8-bit bytes, not UTF-8): the page then shows those bytes as "?".
bool console_eight_bit();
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
