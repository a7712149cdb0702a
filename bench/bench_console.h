// A console for the core benchmarks: output is counted and dropped, the file comes from memory.
#ifndef LUMO_BENCH_BENCH_CONSOLE_H
#define LUMO_BENCH_BENCH_CONSOLE_H

#include <string>

namespace bench {

extern std::string file;            // what file_open opens, whatever the name
extern unsigned long long written;  // bytes console_write was given

// A text of numbered lines of 45 bytes each, the newline included, about size bytes long.
std::string numbered_lines(unsigned size);

}  // namespace bench

#endif
