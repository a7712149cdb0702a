// The command line: one file's name, or one option alone (--help, --version, and /? where
// programs answer it), and the one way to end before the file is loaded. All of it runs before
// the file is loaded, which the DOS program's layout relies on (cmake/dos.ld).
#include "control/control.h"
#include "output/output.h"

#ifndef LUMO_VERSION
#error "LUMO_VERSION, the version of project() in CMakeLists.txt, is not defined"
#endif

// The answer to --help: the usage line, what lumo does and its keys.
static const char HELP[] =
    "usage: lumo filename\n"
    "Shows the text file on a screen of 80x25 or more, and never writes it.\n"
    "Ctrl-W, Ctrl-X, Ctrl-A and Ctrl-D move the cursor up, down, left and right,\n"
    "scrolling at the screen's edges. Every other key is written at the cursor, as\n"
    "itself or as its code, such as <1B> for Escape; Ctrl-C, written as <03>, is the\n"
    "one key that ends lumo. lumo --version shows its version.\n";

// The answer to --version: the version and the licence.
static const char VERSION[] = "lumo " LUMO_VERSION "\n"
                              "Free software under the MIT licence, without any warranty.\n";

// Whether the word is the option, letter for letter.
static bool is_option(const char* word, const char* option)
{
    while (*word && *word == *option) {
        word++;
        option++;
    }
    return *word == *option;
}

// Whether the word asks for the help: --help, and /? as DOS and Windows programs answer it
// (elsewhere /? is a file's name).
static bool asks_help(const char* word)
{
#if LUMO_SLASH_HELP
    if (is_option(word, "/?"))
        return true;
#endif
    return is_option(word, "--help");
}

void end_with(const char* text, int status)
{
    out_text(text);
    out_flush();
    process_exit(status);
}

void check_arguments(int argc, char** argv)
{
    if (argc != 2)
        end_with("usage: lumo filename\n", 1);
    if (asks_help(argv[1]))
        end_with(HELP, 0);
    if (is_option(argv[1], "--version"))
        end_with(VERSION, 0);
}
