// Byte strings of lumo's output, built and compared in tests.
#include "tests/lib/bytes.h"

#include <cstdio>

// Expected output is joined from CUP and the sequence constants, then bytes_equal compares it
// whole with the real output and, on a mismatch, passes an excerpt of each through readable. CUP
// takes positions from 0 but writes them from 1, padded to two digits: CUP(24, 0) gives
// ESC[25;01H.
std::string CUP(int row, int col)
{
    char seq[32];
    (void)std::snprintf(seq, sizeof seq, "\033[%02d;%02dH", row + 1, col + 1);  // seq has room
    return seq;
}

const std::string EL = "\033[K", ED = "\033[J", CUU = "\033[A", CUD = "\033[B", CUF = "\033[C",
                  CUB = "\033[D", NL = "\r\n";

// A byte string made readable: control bytes and high bytes as \xNN.
static std::string readable(const std::string& bytes)
{
    std::string shown;
    for (unsigned char b : bytes) {
        // The backslash is escaped too, so a shown \x1B can only mean the byte 0x1B.
        if (b >= 32 && b < 127 && b != '\\') {
            shown += static_cast<char>(b);
        } else {
            char code[8];
            (void)std::snprintf(code, sizeof code, "\\x%02X", b);  // code has room
            shown += code;
        }
    }
    return shown;
}

::testing::AssertionResult bytes_equal(const char* expected_expr, const char* actual_expr,
                                       const std::string& expected, const std::string& actual)
{
    if (expected == actual)
        return ::testing::AssertionSuccess();
    size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at])
        at++;
    // Up to 24 equal bytes lead the excerpt: a difference at byte 30 shows both from byte 6. If
    // one string is a prefix of the other, at is the shorter size, so substr stays in range.
    size_t from = at < 24 ? 0 : at - 24;
    return ::testing::AssertionFailure()
           << expected_expr << " and " << actual_expr << " differ: sizes "
           << std::to_string(expected.size()) + " and " + std::to_string(actual.size()) +
                  ", first difference at byte " + std::to_string(at) + "\n  expected: ..." +
                  readable(expected.substr(from, 64)) + "\n  actual:   ..." +
                  readable(actual.substr(from, 64));
}
