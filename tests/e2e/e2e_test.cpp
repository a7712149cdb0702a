// The built program, keys piped in: the whole output and the exit status of every case.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/lib/bytes.h"
#include "tests/lib/cases.h"
#include "tests/lib/run.h"

// A case is shown by its name in test names and failures.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

namespace {

class EndToEnd : public ::testing::TestWithParam<Case> {};

TEST_P(EndToEnd, WritesExactlyTheExpectedBytes)
{
    const Case& c = GetParam();
    std::string folder = temp_folder();
    std::string path = folder + "/" + c.name + ".txt";
    write_file(path, c.file);
    Outcome run =
        run_lumo(case_arguments(c.args, {path, folder + "/no such file", folder}), c.keys);
    EXPECT_BYTES(c.output, run.output);
    EXPECT_EQ(c.status, run.status);
    remove_folder(folder);
}

INSTANTIATE_TEST_SUITE_P(Cases, EndToEnd, ::testing::ValuesIn(cases()),
                         [](const auto& test) { return std::string(test.param.name); });

// In a locale of 8-bit characters (LC_ALL=C) a terminal takes 0x80..0x9F as controls: they
// are shown as "?". Every other test runs in a UTF-8 locale, where they stay.
TEST(EndToEndLocale, ShowsBytes80To9FAsQuestionMarksInAnEightBitLocale)
{
    Case c = eight_bit_case();
    std::string folder = temp_folder();
    std::string path = folder + "/" + c.name + ".txt";
    write_file(path, c.file);
    setenv("LC_ALL", "C", 1);
    Outcome eight_bit = run_lumo({path}, c.keys);
    setenv("LC_ALL", "C.UTF-8", 1);  // the locale every other test runs in
    Outcome utf8 = run_lumo({path}, c.keys);
    EXPECT_BYTES(c.output, eight_bit.output);
    EXPECT_EQ(c.status, eight_bit.status);
    EXPECT_NE(std::string::npos, utf8.output.find("csi \x9B"
                                                  "2J osc \x9D"
                                                  "0;owned\x9C end"))
        << "in a UTF-8 locale the lone bytes 0x80..0x9F stay";
    remove_folder(folder);
}

TEST(EndToEndFile, LeavesTheViewedFileUnchanged)
{
    std::string folder = temp_folder();
    std::string path = folder + "/kept.txt";
    std::string contents = "one\r\ntwo\x1A"
                           "three";
    write_file(path, contents);
    run_lumo({path}, "typed\x04\x18\x03");
    EXPECT_EQ(contents, read_file(path));
    remove_folder(folder);
}

}  // namespace
