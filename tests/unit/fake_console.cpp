// A console, file system and memory that tests set up and read back; the fuzzers and the core
// benchmarks stand the core on it too.
#include "tests/unit/fake_console.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "control/control.h"
#include "output/output.h"
#include "platform/platform.h"
#include "screen/screen.h"
#include "text/text.h"

namespace fake {

std::string output;
std::vector<short> keys;
std::map<std::string, std::string> files;
unsigned read_chunk;
long read_error_at;
unsigned alloc_limit;
std::vector<unsigned> alloc_tries;
int open_files;
int writes;
Charset charset;
ConsoleSize size;
void (*before_key)();
bool measuring;
unsigned long long written_bytes;

static size_t next_key;
static std::vector<const std::string*> opened;  // contents of each opened file, by handle
static std::vector<size_t> offsets;             // read offset of each opened file
static char*
    block;  // the one block memory_alloc handed out: exactly its size, so ASan sees overruns

void reset()
{
    out_flush();  // drops what an earlier test left gathered
    output.clear();
    keys.clear();
    files.clear();
    read_chunk = 1u << 20;
    read_error_at = -1;
    alloc_limit = TSIZE_MAX;
    alloc_tries.clear();
    open_files = 0;
    writes = 0;
    charset = Charset::utf8;
    size = {0, 0};
    too_small = false;
    before_key = nullptr;
    measuring = false;
    written_bytes = 0;
    next_key = 0;
    opened.clear();
    offsets.clear();
    std::free(block);
    block = nullptr;
    text = nullptr;
    tsize = 0;
    forget_line_start();  // the next text may be put where this one was
    cury = curx = scry = scrx = 0;
}

void use_text(const std::string& contents)
{
    static std::string buffer;
    buffer = contents + std::string(TEXT_PADDING + 1, '\0');
    text = buffer.data();
    forget_line_start();
}

std::string written(const std::function<void()>& operation)
{
    output.clear();
    operation();
    out_flush();
    return output;
}

void type(const std::string& bytes)
{
    for (unsigned char b : bytes)
        keys.push_back(b);
}

}  // namespace fake

void console_start() {}
void console_take() {}
void console_keys() {}
void console_end() {}

// No size unless the test gives one, as output to a file has none.
ConsoleSize console_size()
{
    return fake::size;
}

void console_write(const char* bytes, unsigned n)
{
    fake::writes++;
    if (fake::measuring)
        fake::written_bytes += n;
    else
        fake::output.append(bytes, n);
}

Charset console_charset()
{
    return fake::charset;
}

short read_key()
{
    if (fake::before_key)
        fake::before_key();
    if (fake::next_key == fake::keys.size())
        return KEYS_ENDED;
    return fake::keys[fake::next_key++];
}

int file_open(const char* name)
{
    auto found = fake::files.find(name);
    if (found == fake::files.end())
        return -1;
    fake::opened.push_back(&found->second);
    fake::offsets.push_back(0);
    fake::open_files++;
    return static_cast<int>(fake::opened.size() - 1);
}

int file_read(int file, char* bytes, unsigned n)
{
    const std::string& contents = *fake::opened.at(static_cast<size_t>(file));
    size_t& offset = fake::offsets.at(static_cast<size_t>(file));
    size_t count = std::min<size_t>({n, fake::read_chunk, contents.size() - offset});
    if (fake::read_error_at >= 0) {  // reads from there on fail, even at the file's end
        size_t error_at = static_cast<size_t>(fake::read_error_at);
        if (offset >= error_at)
            return -1;
        count = std::min(count, error_at - offset);
    }
    // NOLINTNEXTLINE(bugprone-not-null-terminated-result): file bytes, not a string
    std::memcpy(bytes, contents.data() + offset, count);
    offset += count;
    return static_cast<int>(count);
}

void file_close(int /*file*/)
{
    fake::open_files--;
}

char* memory_alloc(unsigned size)
{
    if (fake::measuring) {
        static char arena[TSIZE_MAX];
        return size <= sizeof arena ? arena : nullptr;
    }
    fake::alloc_tries.push_back(size);
    if (size > fake::alloc_limit)
        return nullptr;
    std::free(fake::block);
    fake::block = static_cast<char*>(std::malloc(size));
    // Filled with a pattern, so that nothing relies on fresh memory being zero.
    std::memset(fake::block, 0x5A, size);
    return fake::block;
}

void process_exit(int status)
{
    throw fake::Exit{status};
}
