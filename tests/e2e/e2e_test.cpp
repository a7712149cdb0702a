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
    EXPECT_BYTES(output_on_posix(c), run.output);
    EXPECT_EQ(c.status, run.status);
    remove_folder(folder);
}

INSTANTIATE_TEST_SUITE_P(Cases, EndToEnd, ::testing::ValuesIn(cases()),
                         [](const auto& test) { return std::string(test.param.name); });

// A locale as the environment names it: LC_ALL, LC_CTYPE and LANG, each nullptr for unset.
struct LocaleRow {
    const char* what;
    const char* lc_all;
    const char* lc_ctype;
    const char* lang;
    bool eight_bit;  // a terminal of 8-bit characters, which takes 0x80..0x9F as controls
};

// The character set comes from the name of the first of LC_ALL, LC_CTYPE and LANG that is
// set and not empty, whether or not that locale is installed: 8-bit unless its codeset is
// UTF-8. In an 8-bit locale the bytes 0x80..0x9F are shown as "?"; in a UTF-8 one those
// inside a UTF-8 sequence stay.
TEST(EndToEndLocale, ShowsBytes80To9FAsTheLocaleNamedFirstSays)
{
    const LocaleRow rows[] = {
        {"LC_ALL=C", "C", nullptr, nullptr, true},
        {"LC_ALL=C.UTF-8, as every other test", "C.UTF-8", nullptr, nullptr, false},
        {"none set: the C locale", nullptr, nullptr, nullptr, true},
        {"all three empty", "", "", "", true},
        {"a UTF-8 locale that is not installed", "en_US.UTF-8", nullptr, nullptr, false},
        {"LC_ALL=C before LANG=en_US.UTF-8", "C", nullptr, "en_US.UTF-8", true},
        {"LC_CTYPE empty, LANG=C.UTF-8", nullptr, "", "C.UTF-8", false},
        {"LC_CTYPE before LANG", nullptr, "POSIX", "C.UTF-8", true},
        {"LC_ALL before LC_CTYPE", "C.UTF-8", "C", nullptr, false},
        {"LANG=C.utf8", nullptr, nullptr, "C.utf8", false},
        {"LC_CTYPE=de_DE.utf-8@euro", nullptr, "de_DE.utf-8@euro", nullptr, false},
        {"LANG=POSIX", nullptr, nullptr, "POSIX", true},
        {"LANG=en_US, no codeset", nullptr, nullptr, "en_US", true},
        {"LC_ALL=ja_JP.eucJP", "ja_JP.eucJP", nullptr, nullptr, true},
    };
    Case eight_bit = locale_case(true), utf8 = locale_case(false);
    std::string folder = temp_folder();
    std::string path = folder + "/c1.txt";
    write_file(path, eight_bit.file);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Launch launch;
        launch.args = {path};
        launch.environment = {
            {"LC_ALL", row.lc_all}, {"LC_CTYPE", row.lc_ctype}, {"LANG", row.lang}};
        Outcome run = run_lumo(launch);
        EXPECT_BYTES(row.eight_bit ? eight_bit.output : utf8.output, run.output);
        EXPECT_EQ(0, run.status);
    }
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

// Only a lone --help or --version is an option: any other word names a file, and a file
// named like an option is viewed by its path. Each file holds its own name.
TEST(EndToEndFile, ViewsAFileNamedLikeAnOptionByItsPath)
{
    struct Row {
        const char* file;
        const char* argument;
    };
    const Row rows[] = {{"--help", "./--help"},
                        {"--version", "./--version"},
                        {"--HELP", "--HELP"},
                        {"-h", "-h"},
                        {"-", "-"},
                        {"--helpful", "--helpful"}};
    std::string folder = temp_folder();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.argument);
        write_file(folder + "/" + row.file, std::string(row.file) + "\n");
        Launch launch;
        launch.args = {row.argument};
        launch.keys = "\x03";
        launch.folder = folder;
        Outcome run = run_lumo(launch);
        EXPECT_BYTES(first_page({row.file}) + "<03>", run.output);
        EXPECT_EQ(0, run.status);
    }
    remove_folder(folder);
}

}  // namespace
