// The text buffer: the file's lines, each ended by a newline, then one NUL.
#ifndef LUMO_TEXT_TEXT_H
#define LUMO_TEXT_TEXT_H

// The loaded lines, NUL-ended; the empty string for none. At least TEXT_PADDING bytes of the
// buffer follow the NUL (the fill limit leaves far more), so that the page may read the text
// a word at a time without looking where it ends; a text put in place otherwise has them too.
extern char* text;
extern unsigned short tsize;  // the buffer's size in bytes; the text stays shorter

// The largest and smallest buffer sought, and the step between the sizes tried.
constexpr unsigned short TSIZE_MAX = 64512, TSIZE_MIN = 2048, TSIZE_STEP = 1024;
// Loading stops once fewer than this many bytes of the buffer are left free.
constexpr unsigned short FILL_RESERVE = 1024;
// The bytes after the text's NUL that may be read: a word's, less one.
constexpr unsigned TEXT_PADDING = 7;
// The longest line kept; longer lines are split into pieces of this length.
constexpr unsigned LONGEST_LINE = 126;

// Loads the named file into the text buffer, writing the load messages. Ends the
// process with status 1, silently, when no buffer can be had.
void load(const char* name);

// Where text line n starts, counting from 0, or nullptr when the text has fewer than n
// lines ended by a newline. The place found is kept and the next call walks from it, so
// finding a line next to the last one found costs one line, however deep in the text.
const char* line_start(short n);
// Forgets the place found last: load does, and so must whatever else puts a text in place
// at an address an earlier text had.
void forget_line_start();

#endif
