// The platform under the fuzz targets: a file, keys and memory taken from the fuzzer's input,
// and every byte written kept for the checks.
#include "fuzz/fuzz_console.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "control/view.h"
#include "screen/console.h"
#include "screen/output.h"
#include "text/text.h"

namespace fuzz {

std::string file;
unsigned read_chunk;
long read_error_at;
unsigned alloc_limit;
std::string keys;
std::string output;
int open_files;
void (*before_key)();

static size_t next_key;
static size_t offset;  // where the next file_read starts
static char* block;    // the one block handed out; exactly its size, so ASan sees overruns

unsigned char take_byte(Input& input)
{
    if (input.size == 0)
        return 0;
    input.size--;
    return *input.bytes++;
}

std::string take_bytes(Input& input, size_t n)
{
    n = std::min(n, input.size);
    std::string bytes(reinterpret_cast<const char*>(input.bytes), n);
    input.bytes += n;
    input.size -= n;
    return bytes;
}

void reset()
{
    out_flush();  // drops what a run that ended early left gathered
    file.clear();
    read_chunk = 1u << 20;
    read_error_at = -1;
    alloc_limit = TSIZE_MAX;
    keys.clear();
    output.clear();
    open_files = 0;
    before_key = nullptr;
    next_key = 0;
    offset = 0;
    std::free(block);
    block = nullptr;
    text = nullptr;
    tsize = 0;
    cury = curx = scry = scrx = 0;
}

}  // namespace fuzz

void console_start() {}
void console_end() {}

void console_write(const char* bytes, unsigned n)
{
    fuzz::output.append(bytes, n);
}

short read_key()
{
    if (fuzz::before_key)
        fuzz::before_key();
    if (fuzz::next_key == fuzz::keys.size())
        return KEY_END;
    return static_cast<unsigned char>(fuzz::keys[fuzz::next_key++]);
}

// The one file is "f"; every other name is missing.
int file_open(const char* name)
{
    if (std::strcmp(name, "f") != 0)
        return -1;
    fuzz::open_files++;
    fuzz::offset = 0;
    return 3;
}

int file_read(int /*file*/, char* bytes, unsigned n)
{
    size_t count = std::min<size_t>({n, fuzz::read_chunk, fuzz::file.size() - fuzz::offset});
    if (fuzz::read_error_at >= 0) {
        size_t error_at = static_cast<size_t>(fuzz::read_error_at);
        if (fuzz::offset >= error_at)
            return -1;
        count = std::min(count, error_at - fuzz::offset);
    }
    // NOLINTNEXTLINE(bugprone-not-null-terminated-result): file bytes, not a string
    std::memcpy(bytes, fuzz::file.data() + fuzz::offset, count);
    fuzz::offset += count;
    return static_cast<int>(count);
}

void file_close(int /*file*/)
{
    fuzz::open_files--;
}

char* memory_alloc(unsigned size)
{
    if (size > fuzz::alloc_limit || fuzz::block)
        return nullptr;
    // Filled with a pattern, so that nothing relies on fresh memory being zero.
    fuzz::block = static_cast<char*>(std::malloc(size));
    std::memset(fuzz::block, 0x5A, size);
    return fuzz::block;
}

void process_exit(int status)
{
    throw fuzz::Exit{status};
}
