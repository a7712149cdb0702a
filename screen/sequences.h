// Every control sequence lumo sends (ECMA-48), in one place.
#ifndef LUMO_SCREEN_SEQUENCES_H
#define LUMO_SCREEN_SEQUENCES_H

// Cursor position (CUP), row and column from 1: the template that setCursor copies once and
// then rewrites the digits of, in its own file.
struct CupTemplate {
    char bytes[9];
};
constexpr CupTemplate CURSOR_POSITION = {"\033[01;01H"};
// The places of the digits in the template.
constexpr int CUP_ROW_TENS = 2, CUP_ROW_UNITS = 3, CUP_COL_TENS = 5, CUP_COL_UNITS = 6;

constexpr char ERASE_LINE[] = "\033[K";    // EL: erase from the cursor to the end of the line
constexpr char ERASE_SCREEN[] = "\033[J";  // ED: erase from the cursor to the end of the screen
constexpr char CURSOR_UP[] = "\033[A";     // CUU: one row up
constexpr char CURSOR_DOWN[] = "\033[B";   // CUD: one row down
constexpr char CURSOR_RIGHT[] = "\033[C";  // CUF: one column right
constexpr char CURSOR_LEFT[] = "\033[D";   // CUB: one column left

#endif
