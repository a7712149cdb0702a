// lumo's expected output built from a text's lines: its messages and the pages it draws.
// The messages are defined here, so that the fuzzers, which have no GoogleTest, share them.
#ifndef LUMO_TESTS_LIB_PAGES_H
#define LUMO_TESTS_LIB_PAGES_H

#include <string>
#include <vector>

// The messages, each with its newline as lumo writes it.
// NOLINTBEGIN(cert-err58-cpp): a string that cannot be built ends the test program at its start
inline const std::string USAGE = "usage: lumo filename\r\n",
                         TOO_SMALL = "terminal smaller than 80x25\r\n",
                         CANT_OPEN = "can't open file\r\n", SPLIT = "split long line\r\n",
                         INCOMPLETE = "can't load complete file\r\n",
                         SHOW_FAILED = "show() failed\r\n";
// The answers to --help and --version.
inline const std::string HELP =
    "usage: lumo filename\r\n"
    "Shows the text file on a screen of 80x25 or more, and never writes it.\r\n"
    "Ctrl-W, Ctrl-X, Ctrl-A and Ctrl-D move the cursor up, down, left and right,\r\n"
    "scrolling at the screen's edges. Every other key is written at the cursor, as\r\n"
    "itself or as its code, such as <1B> for Escape; Ctrl-C, written as <03>, is the\r\n"
    "one key that ends lumo. lumo --version shows its version.\r\n";
inline const std::string VERSION = "lumo " LUMO_VERSION "\r\n"
                                   "Free software under the MIT licence, without any warranty.\r\n";
// NOLINTEND(cert-err58-cpp)

// n lines of the form "line 7" (or another prefix and the number).
std::vector<std::string> numbered(int n, const std::string& prefix = "line ");
// The lines as a file, each ended by a newline.
std::string file_of(const std::vector<std::string>& lines);
// The piece n times over.
std::string repeat(size_t n, const std::string& piece);
// A line of ASCII as the page shows it: a tab as a space, every other control byte and 0x7F
// as "?".
std::string as_shown(const std::string& line);

// The redraw from line first and column scrx of lines as the page shows them: home, each row
// erased and written, up to where the text runs out ("show() failed" there). The caller adds
// the cursor's return.
std::string drawn_page(const std::vector<std::string>& lines, int first = 0, int scrx = 0);
// The screen cleared and the first page drawn, the cursor back at the top-left.
std::string first_page(const std::vector<std::string>& lines);

#endif
