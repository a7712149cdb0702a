// same_bytes EXPECTED ACTUAL: status 0 when the two files hold the same bytes; otherwise
// shows the first differing byte in context, for the tests that run lumo outside CTest's
// own programs (wine).
#include <cstdio>
#include <string>

#include "tests/lib/bytes.h"
#include "tests/lib/run.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        (void)std::fprintf(stderr, "usage: same_bytes EXPECTED ACTUAL\n");
        return 2;
    }
    ::testing::AssertionResult same =
        bytes_equal(argv[1], argv[2], read_file(argv[1]), read_file(argv[2]));
    if (same)
        return 0;
    std::printf("%s\n", same.message());
    return 1;
}
