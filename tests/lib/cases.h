// The end-to-end cases: a file, the keys typed, and the exact output and exit status.
// The DOS and Windows tests run the same cases against the same expected bytes.
#ifndef LUMO_TESTS_LIB_CASES_H
#define LUMO_TESTS_LIB_CASES_H

#include <string>
#include <vector>

#include "tests/lib/pages.h"

// How lumo is called: with the case's file, or wrongly, or with an option: --help, --version,
// /? (the help on DOS and Windows, a file's name on POSIX), --help before the file (two
// arguments), and -- (a file's name, as every other argument).
enum class Args {
    file,
    none,
    two_files,
    missing_file,
    directory,
    help,
    version,
    slash_help,
    help_and_file,
    dashes
};

struct Case {
    const char* name;  // at most 8 letters, so that it is a DOS file name too
    Args args;
    std::string file;    // the viewed file's contents
    std::string keys;    // the keys, one byte each
    std::string output;  // every byte lumo writes
    int status;          // the exit status
    bool large;          // the file needs a buffer larger than a DOS program can have
    // Where lumo on POSIX, in the UTF-8 locale its tests run in, writes other bytes than on
    // DOS and Windows (a byte 0x80..0x9F outside a UTF-8 sequence is "?" there, and /? is a
    // file's name), its output; empty where it writes the same.
    std::string posix_output{};
};

// The bytes lumo writes for the case on a POSIX system in a UTF-8 locale.
const std::string& output_on_posix(const Case& c);

// What a test calls the case's file, a file that does not exist, and a folder.
struct CaseNames {
    std::string file, missing, folder;
};
// The arguments lumo is given for a case.
std::vector<std::string> case_arguments(Args args, const CaseNames& names);
// A case's name in capitals, as DOS shows it.
std::string dos_name(const char* name);

// All end-to-end cases, the large ones for the largest buffer.
const std::vector<Case>& cases();
// A file for an 8-bit terminal (lumo run with LC_ALL=C), where every byte 0x80..0x9F of
// the text is shown as "?"; not in cases().
Case eight_bit_case();
// A file of lone bytes 0x80..0x9F, the UTF-8 form of a C1 control and UTF-8 sequences whose
// bytes 0x80..0x9F are text, as an 8-bit terminal is shown it (every such byte "?") or a
// UTF-8 one (only those outside a sequence).
Case locale_case(bool eight_bit);
// The cases marked large, with the output for a text buffer of buffer_size bytes.
std::vector<Case> large_cases(unsigned buffer_size);

// The cases whose screens are compared on real terminals and consoles (the scenes): rows that
// fill 80 columns or pass them, scrolling, the text running out on the bottom row, tabs, keys
// typed into the last column, C1 pairs. Their output is plain ASCII, so that every terminal
// draws it cell for cell as the model does; for a console that draws each byte in a cell of
// its own (DOS's, Windows'), one_byte_cells adds the case whose text has the bytes 0x80 to 0xFF.
std::vector<Case> scene_cases(bool one_byte_cells = false);

#endif
