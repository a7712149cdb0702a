// Byte strings of lumo's output, built and compared in tests.
#ifndef LUMO_TESTS_LIB_BYTES_H
#define LUMO_TESTS_LIB_BYTES_H

#include <gtest/gtest.h>

#include <string>

// The bytes of a sequence, for building expected output.
std::string CUP(int row, int col);  // cursor position, row and column from 0
extern const std::string EL, ED, CUU, CUD, CUF, CUB, NL;

// Compares two byte strings whole; on a difference shows the first differing byte in context.
::testing::AssertionResult bytes_equal(const char* expected_expr, const char* actual_expr,
                                       const std::string& expected, const std::string& actual);
#define EXPECT_BYTES(expected, actual) EXPECT_PRED_FORMAT2(bytes_equal, expected, actual)
#define ASSERT_BYTES(expected, actual) ASSERT_PRED_FORMAT2(bytes_equal, expected, actual)

#endif
