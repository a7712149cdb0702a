// The platform under the fuzz targets: a file, keys and memory taken from the fuzzer's input,
// and every byte written kept for the checks.
#ifndef LUMO_FUZZ_FUZZ_CONSOLE_H
#define LUMO_FUZZ_FUZZ_CONSOLE_H

#include <cstddef>
#include <string>

namespace fuzz {

// The fuzzer's input, taken apart from its front.
struct Input {
    const unsigned char* bytes;
    size_t size;
};
// The next byte of the input, 0 when it is used up.
unsigned char take_byte(Input& input);
// The next n bytes (fewer when the input ends) as a string.
std::string take_bytes(Input& input, size_t n);

extern std::string file;      // the contents of the one file there is, named "f"
extern unsigned read_chunk;   // most bytes one file_read hands back
extern long read_error_at;    // file offset from which file_read fails; -1 never
extern unsigned alloc_limit;  // the largest block memory_alloc grants
extern std::string keys;      // the keys read_key hands out, then KEY_END
extern std::string output;    // every byte written, in order
extern int open_files;        // files opened and not closed
extern void (*before_key)();  // called before each key is read, to check the view state

// What process_exit throws, so that the target sees the status.
struct Exit {
    int status;
};

// Forgets the last run: no file, no keys, no output, the buffer freed, lumo's state cleared.
void reset();

}  // namespace fuzz

#endif
