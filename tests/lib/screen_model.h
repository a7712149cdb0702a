// A model of the terminal lumo is made for: ANSI (ECMA-48) sequences and the wrap that tmux
// and xterm make. The screen tests compare real terminals with it.
#ifndef LUMO_TESTS_LIB_SCREEN_MODEL_H
#define LUMO_TESTS_LIB_SCREEN_MODEL_H

#include <string>
#include <vector>

// What the bytes leave on a blank terminal, 80x25 unless told otherwise: its rows, each without
// its trailing blanks and ended by a newline, then the line "cursor COLUMN ROW" (both counted
// from 0).
std::string model_picture(const std::string& bytes, int rows = 25, int columns = 80);
// A screen's rows and cursor written in that form, for the screens that are compared with it.
std::string screen_picture(const std::vector<std::string>& rows, int column, int row);

#endif
