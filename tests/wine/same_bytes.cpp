// same_bytes EXPECTED ACTUAL: status 0 when the two files hold the same bytes; otherwise
// shows the first differing byte in context, for the tests that run lumo outside CTest's
// own programs (wine).
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/lib/bytes.h"

// A whole file's bytes.
static std::string contents(const char* path)
{
    std::ostringstream bytes;
    bytes << std::ifstream(path, std::ios::binary).rdbuf();
    return bytes.str();
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        (void)std::fprintf(stderr, "usage: same_bytes EXPECTED ACTUAL\n");
        return 2;
    }
    ::testing::AssertionResult same =
        bytes_equal(argv[1], argv[2], contents(argv[1]), contents(argv[2]));
    if (same)
        return 0;
    std::printf("%s\n", same.message());
    return 1;
}
