// A console for the core benchmarks: output is counted and dropped, the file comes from memory.
#include "bench/bench_console.h"

#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"
#include "text/text.h"

namespace bench {

std::string file;
unsigned long long written;

// A text of numbered lines of 45 bytes each, the newline included, about size bytes long.
std::string numbered_lines(unsigned size)
{
    static const char filler[] = "the quick brown fox jumps over the la";
    std::string lines;
    char row[80];
    for (unsigned n = 1; lines.size() + 45 <= size; n++) {
        (void)std::snprintf(row, sizeof row, "%06u %s\n", n, filler);
        lines += row;
    }
    return lines;
}

}  // namespace bench

static size_t offset;  // how far file_read has come in bench::file

void console_start() {}
void console_take() {}
void console_keys() {}
void console_end() {}

ConsoleSize console_size()
{
    return {0, 0};
}

// Counts the bytes instead of writing them, so that only the core's own work is measured.
void console_write(const char* /*bytes*/, unsigned n)
{
    bench::written += n;
}

Charset console_charset()
{
    return Charset::utf8;
}

short read_key()
{
    return KEYS_ENDED;
}

// Every name opens bench::file from its start.
int file_open(const char* /*name*/)
{
    offset = 0;
    return 3;
}

// Copies the next part of bench::file, as a read of a real file would.
int file_read(int /*file*/, char* bytes, unsigned n)
{
    size_t count = bench::file.size() - offset;
    if (count > n)
        count = n;
    bench::file.copy(bytes, count, offset);
    offset += count;
    return static_cast<int>(count);
}

void file_close(int /*file*/) {}

// The same block for every load: the benchmark loads many times in one process.
char* memory_alloc(unsigned /*size*/)
{
    static char arena[TSIZE_MAX] = {};
    return arena;
}

void process_exit(int status)
{
    (void)std::fprintf(stderr, "the core ended the process with status %d\n", status);
    std::exit(status);
}
