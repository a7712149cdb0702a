// The end-to-end cases: a file, the keys typed, and the exact output and exit status.
#include "tests/lib/cases.h"

#include "tests/lib/bytes.h"
#include "text/text.h"

std::vector<std::string> case_arguments(Args args, const CaseNames& names)
{
    switch (args) {
    case Args::file: return {names.file};
    case Args::none: return {};
    case Args::two_files: return {names.file, names.file};
    case Args::missing_file: return {names.missing};
    case Args::directory: return {names.folder};
    }
    return {};
}

std::string dos_name(const char* name)
{
    std::string word = name;
    for (char& ch : word)
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 'a' + 'A');
    return word;
}

namespace {

// n lines of 125 columns (126 would bring an empty line after each), each starting with its number
// and going on through the alphabet.
std::vector<std::string> wide(int n)
{
    std::vector<std::string> lines;
    for (int i = 0; i < n; i++) {
        std::string line = std::to_string(i) + ":";
        while (line.size() < 125)
            line += static_cast<char>('A' + line.size() % 26);
        lines.push_back(line);
    }
    return lines;
}

Case scrolling_down_and_up()
{
    auto lines = numbered(40);
    std::string keys = repeat(26, "\x18") + repeat(25, "\x17") + "\x03";
    std::string out = first_page(lines) + repeat(24, CUD) + drawn_page(lines, 1, 0) + CUP(24, 0) +
                      drawn_page(lines, 2, 0) + CUP(24, 0) + repeat(24, CUU) +
                      drawn_page(lines, 1, 0) + CUP(0, 0) + "<03>";
    return {"scroll", Args::file, file_of(lines), keys, out, 0, false};
}

Case scrolling_right_and_left()
{
    auto lines = wide(30);
    std::string keys = repeat(79 + 49, "\x04") + repeat(80, "\x01") + "\x03";
    std::string out = first_page(lines) + repeat(79, CUF);
    for (int scrx = 1; scrx <= 48; scrx++)
        out += drawn_page(lines, 0, scrx) + CUP(0, 79);
    out += repeat(79, CUB) + drawn_page(lines, 0, 47) + CUP(0, 0) + "<03>";
    return {"right", Args::file, file_of(lines), keys, out, 0, false};
}

Case scrolling_past_the_end()
{
    auto lines = numbered(10);
    std::string keys = repeat(24, "\x18") + "\x18\x18\x17\x03";
    std::string out = first_page(lines) + repeat(24, CUD) + drawn_page(lines, 1, 0) + CUP(24, 0) +
                      drawn_page(lines, 2, 0) + CUP(24, 0) + CUU + "<03>";
    return {"pastend", Args::file, file_of(lines), keys, out, 0, false};
}

Case dos_text()
{
    std::string file = "first\r\nsecond\r\n" + std::string(300, 'w') + "\r\nlast\x1Ahidden\r\n";
    std::vector<std::string> lines = {
        "first", "second", std::string(126, 'w'), std::string(126, 'w'), std::string(48, 'w'),
        "last"};
    return {"dostext", Args::file, file, "\x03", SPLIT + SPLIT + SPLIT + first_page(lines) + "<03>",
            0,         false};
}

Case control_bytes()
{
    std::string file = "title\x1B]0;owned\x07 bell\x7F\n\x1B[2J\x1B"
                       "c\t|\x80\xFF|\n";
    std::vector<std::string> lines = {"title?]0;owned? bell?", "?[2J?c\t|\x80\xFF|"};
    return {"ctrlbyte", Args::file, file, "\x03", first_page(lines) + "<03>", 0, false};
}

// 7000 short lines: loading stops at the first line that leaves less than 1024 bytes free.
Case large_file(unsigned buffer_size)
{
    std::string file = repeat(7000, "123456789\n");
    std::vector<std::string> lines((buffer_size - 1024) / 10 + 1, "123456789");
    std::string out = INCOMPLETE + first_page(lines) + "<03>";
    return {"large", Args::file, file, "\x03", out, 0, true};
}

// 70000 bytes without a newline: one "split long line" for each piece of 126 loaded, so the
// messages tell how many bytes the buffer held.
Case long_line(unsigned buffer_size)
{
    std::string file;
    while (file.size() < 70000)
        file += static_cast<char>('a' + file.size() % 26);
    std::vector<std::string> lines;
    for (size_t at = 0; lines.size() < (buffer_size - 1024) / 127 + 1; at += 126)
        lines.push_back(file.substr(at, 126));
    std::string out = repeat(lines.size(), SPLIT) + INCOMPLETE + first_page(lines) + "<03>";
    return {"longline", Args::file, file, "\x03", out, 0, true};
}

}  // namespace

std::vector<Case> large_cases(unsigned buffer_size)
{
    return {large_file(buffer_size), long_line(buffer_size)};
}

const std::vector<Case>& cases()
{
    static const std::vector<Case> all = [] {
        auto lines = numbered(30);
        std::string unopened = CANT_OPEN + first_page({}) + "<03>";
        std::vector<Case> list = {
            {"first", Args::file, file_of(lines), "\x03", first_page(lines) + "<03>", 0, false},
            {"usage0", Args::none, "", "\x03", USAGE, 1, false},
            {"usage2", Args::two_files, "a\n", "\x03", USAGE, 1, false},
            {"missing", Args::missing_file, "", "\x03", unopened, 0, false},
            {"dir", Args::directory, "", "\x03", unopened, 0, false},
            {"empty", Args::file, "", "\x03", first_page({}) + "<03>", 0, false},
            {"nokeys", Args::file, file_of(lines), "ab", first_page(lines) + "ab", 0, false},
            {"typed", Args::file, file_of(lines), std::string("Hi \x1B[A\t\r\x7F\xFF\0H\x03", 13),
             first_page(lines) + "Hi <1B>[A<09><0D><7F><FF><00>H<03>", 0, false},
            {"twocode", Args::file, file_of(lines),
             std::string("\0\x18\0\x03"
                         "a",
                         5),
             first_page(lines) + "<00>" + CUD + "<00><03>", 0, false},
            scrolling_down_and_up(),
            scrolling_right_and_left(),
            scrolling_past_the_end(),
            dos_text(),
            control_bytes(),
        };
        for (const Case& c : large_cases(TSIZE_MAX))
            list.push_back(c);
        return list;
    }();
    return all;
}
