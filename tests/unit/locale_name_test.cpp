// The character set told from a locale's name: the forms of the UTF-8 codeset's name, and
// names that only look like it. Which variable names the locale is tested end to end.
#include <gtest/gtest.h>

#include "platform/locale_name.h"

namespace {

struct Row {
    const char* name;
    bool utf8;
};

TEST(LocaleName, IsUtf8OnlyWhenItsCodesetIsUtf8)
{
    const Row rows[] = {
        {"C.UTF-8", true},
        {"en_US.Utf-8", true},
        {"en_US.UTF8", true},
        {"de_DE.UTF-8@euro", true},
        {"en_US.", false},
        {"en_US.ISO-8859-1", false},
        {"en_US.UTF-16", false},
        {"en_US.UTF-8x", false},
        {"en_US.UTF", false},
        {"en_US.utf_8", false},
        {"C.UTF-8 ", false},
        {"UTF-8", false},             // a codeset alone is no locale's name: no "."
        {"sr_RS@latin", false},       // a modifier and no codeset
        {"de_DE@euro.UTF-8", false},  // the "." is the modifier's: no codeset
        {"en_US.@UTF-8", false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.utf8, names_utf8(row.name)) << row.name;
}

}  // namespace
