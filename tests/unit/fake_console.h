// A console, file system and memory that tests set up and read back; the fuzzers and the core
// benchmarks stand the core on it too.
#ifndef LUMO_TESTS_UNIT_FAKE_CONSOLE_H
#define LUMO_TESTS_UNIT_FAKE_CONSOLE_H

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace fake {

extern std::string output;                        // every byte written, in order
extern std::vector<short> keys;                   // the keys read_key hands out, in order
extern std::map<std::string, std::string> files;  // file name -> contents
extern unsigned read_chunk;                       // most bytes one file_read returns
extern long read_error_at;                        // file offset where reads fail; -1 never
extern unsigned alloc_limit;                      // largest block memory_alloc grants
extern std::vector<unsigned> alloc_tries;         // sizes asked of memory_alloc
extern int open_files;                            // files opened and not yet closed
extern int writes;                                // calls of console_write
extern Charset charset;                           // what console_charset answers
extern ConsoleSize size;                          // what console_size answers
extern void (*before_key)();                      // called before each key is read, or nullptr
// For the benchmarks: output is counted in written_bytes and not kept, and every load gets
// the same block as it is, so that only the core's own work is timed.
extern bool measuring;
extern unsigned long long written_bytes;  // bytes console_write was given while measuring

// What process_exit throws, so that a test sees the status.
struct Exit {
    int status;
};

// Empties everything and resets lumo's own state for a fresh run.
void reset();
// Puts contents in place as the text, in a buffer of its own that outlives the test, with
// the room after the NUL that the loader leaves.
void use_text(const std::string& contents);
// Runs operation and returns exactly the bytes it wrote, its gathered output written out.
std::string written(const std::function<void()>& operation);
// The keys of a string of bytes, one key each.
void type(const std::string& bytes);

}  // namespace fake

#endif
