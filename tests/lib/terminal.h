// A model of the terminal lumo is made for: 80 columns by 25 rows, ANSI (ECMA-48) sequences,
// and the wrap that tmux and xterm make. The screen tests compare real terminals with it.
#ifndef LUMO_TESTS_LIB_TERMINAL_H
#define LUMO_TESTS_LIB_TERMINAL_H

#include <string>

// What the bytes leave on a blank 80x25 terminal: the 25 rows, each without its trailing
// blanks and ended by a newline, then the line "cursor COLUMN ROW" (both counted from 0).
std::string terminal_picture(const std::string& bytes);

#endif
