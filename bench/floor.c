/* The floor: the least work any viewer of this file can do on a terminal. It reads the
   file with read(), clears the screen, writes the first 25 lines in one write and then,
   for every key, the next line in one write. Ctrl-C ends it. lumo is measured against it. */
#include <fcntl.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

enum { ROWS = 25, TEXT_MAX = 65536, CTRL_C = 3 };

static char text[TEXT_MAX]; /* the file, as much of it as fits */
static size_t text_len;
static size_t next_line;             /* where the line after the last one shown starts */
static char page[TEXT_MAX * 2 + 16]; /* one write's bytes, newlines widened to CR LF */

/* Reads the file into text with as few read() calls as its size allows. */
static void read_file(const char* name)
{
    int file = open(name, O_RDONLY);
    ssize_t got;
    if (file < 0)
        return;
    while (text_len < TEXT_MAX && (got = read(file, text + text_len, TEXT_MAX - text_len)) > 0)
        text_len += (size_t)got;
    close(file);
}

/* Writes all n bytes to standard output. */
static void write_all(const char* bytes, size_t n)
{
    while (n > 0) {
        ssize_t done = write(STDOUT_FILENO, bytes, n);
        if (done <= 0)
            return;
        bytes += done;
        n -= (size_t)done;
    }
}

/* Copies the line that starts at next_line to out without its newline; returns its length. */
static size_t take_line(char* out)
{
    size_t start = next_line, end = start;
    while (end < text_len && text[end] != '\n')
        end++;
    memcpy(out, text + start, end - start);
    next_line = end < text_len ? end + 1 : end;
    return end - start;
}

/* Clears the screen and writes the first page, its rows joined by CR LF. */
static void first_page(void)
{
    size_t n = 0;
    int row;
    static const char home_and_erase[] = {'\033', '[', 'H', '\033', '[', 'J'}; /* bytes, no string */
    memcpy(page, home_and_erase, sizeof home_and_erase);
    n = sizeof home_and_erase;
    for (row = 0; row < ROWS && next_line < text_len; row++) {
        if (row > 0) {
            page[n++] = '\r';
            page[n++] = '\n';
        }
        n += take_line(page + n);
    }
    write_all(page, n);
}

/* Writes the next line below the page, so the terminal scrolls it into the bottom row. */
static void next_row(void)
{
    size_t n;
    if (next_line >= text_len)
        return;
    page[0] = '\r';
    page[1] = '\n';
    n = 2 + take_line(page + 2);
    write_all(page, n);
}

/* Sets raw keys, shows the page and answers every key with one more line. */
int main(int argc, char** argv)
{
    struct termios saved, raw;
    unsigned char key;
    int is_tty;
    if (argc != 2)
        return 1;
    read_file(argv[1]);
    is_tty = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (is_tty) {
        raw = saved;
        cfmakeraw(&raw);
        tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
    first_page();
    while (read(STDIN_FILENO, &key, 1) == 1 && key != CTRL_C)
        next_row();
    if (is_tty)
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    return 0;
}
