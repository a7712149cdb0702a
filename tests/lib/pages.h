// lumo's expected output built from a text's lines: its messages and the pages it draws.
#ifndef LUMO_TESTS_LIB_PAGES_H
#define LUMO_TESTS_LIB_PAGES_H

#include <string>
#include <vector>

// The messages, each with its newline as lumo writes it.
extern const std::string USAGE, CANT_OPEN, SPLIT, INCOMPLETE, FAILED;

// n lines of the form "line 7" (or another prefix and the number).
std::vector<std::string> numbered(int n, const std::string& prefix = "line ");
// The lines as a file, each ended by a newline.
std::string file_of(const std::vector<std::string>& lines);
// The piece n times over.
std::string repeat(size_t n, const std::string& piece);
// A line as the page shows it: every control byte, and 0x7F, as "?".
std::string as_shown(const std::string& line);

// The redraw from line first and column scrx of lines as the page shows them: home, each row
// erased and written, up to where the text runs out ("show() failed" there). The caller adds
// the cursor's return.
std::string drawn_page(const std::vector<std::string>& lines, int first = 0, int scrx = 0);
// The screen cleared and the first page drawn, the cursor back at the top-left.
std::string first_page(const std::vector<std::string>& lines);

#endif
