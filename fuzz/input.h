// The fuzzer's input, taken apart from its front into the choices of one run.
#ifndef LUMO_FUZZ_INPUT_H
#define LUMO_FUZZ_INPUT_H

#include <algorithm>
#include <cstddef>
#include <string>

namespace fuzz {

struct Input {
    const unsigned char* bytes;
    size_t size;
};

// The next byte of the input, 0 when it is used up.
inline unsigned char take_byte(Input& input)
{
    if (input.size == 0)
        return 0;
    input.size--;
    return *input.bytes++;
}

// The next n bytes (fewer when the input ends) as a string.
inline std::string take_bytes(Input& input, size_t n)
{
    n = std::min(n, input.size);
    std::string bytes(reinterpret_cast<const char*>(input.bytes), n);
    input.bytes += n;
    input.size -= n;
    return bytes;
}

}  // namespace fuzz

#endif
