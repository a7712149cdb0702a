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
    case Args::help: return {"--help"};
    case Args::version: return {"--version"};
    case Args::slash_help: return {"/?"};
    case Args::help_and_file: return {"--help", names.file};
    case Args::dashes: return {"--"};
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
    std::vector<std::string> lines = {"title?]0;owned? bell?", "?[2J?c |\x80\xFF|"};
    // On a UTF-8 terminal the lone 0x80 would be a C1 control.
    std::vector<std::string> in_utf8 = {lines[0], "?[2J?c |?\xFF|"};
    return {"ctrlbyte",
            Args::file,
            file,
            "\x03",
            first_page(lines) + "<03>",
            0,
            false,
            first_page(in_utf8) + "<03>"};
}

// n lines of exactly 80 columns, each starting with its number.
std::vector<std::string> full_rows(int n)
{
    std::vector<std::string> lines;
    for (int i = 0; i < n; i++) {
        std::string line = (i < 10 ? "0" : "") + std::to_string(i) + ":";
        while (line.size() < 80)
            line += static_cast<char>('a' + (i + line.size()) % 26);
        lines.push_back(line);
    }
    return lines;
}

// Rows that fill all 80 columns, the bottom one too: the first page, no keys.
Case full_rows_first()
{
    auto lines = full_rows(40);
    return {"full80", Args::file, file_of(lines), "", first_page(lines), 0, false};
}

// The same rows scrolled down five lines and back up two.
Case full_rows_down_up()
{
    auto lines = full_rows(40);
    std::string keys = repeat(29, "\x18") + repeat(26, "\x17");
    std::string out = first_page(lines) + repeat(24, CUD);
    for (int first = 1; first <= 5; first++)
        out += drawn_page(lines, first, 0) + CUP(24, 0);
    out += repeat(24, CUU);
    for (int first = 4; first >= 3; first--)
        out += drawn_page(lines, first, 0) + CUP(0, 0);
    return {"full80v", Args::file, file_of(lines), keys, out, 0, false};
}

// The same rows scrolled right ten columns: the cursor stays in the last column.
Case full_rows_right()
{
    auto lines = full_rows(40);
    std::string out = first_page(lines) + repeat(79, CUF);
    for (int scrx = 1; scrx <= 10; scrx++)
        out += drawn_page(lines, 0, scrx) + CUP(0, 79);
    return {"full80r", Args::file, file_of(lines), repeat(89, "\x04"), out, 0, false};
}

// Rows of 81 to 125 columns, scrolled down three lines from the bottom row.
Case long_rows()
{
    std::vector<std::string> lines;
    for (int i = 0; i < 40; i++) {
        std::string line = "row " + std::to_string(i) + " ";
        while (line.size() < static_cast<size_t>(81 + (i * 7) % 45))
            line += static_cast<char>('A' + (i + line.size()) % 26);
        lines.push_back(line);
    }
    std::string out = first_page(lines) + repeat(24, CUD);
    for (int first = 1; first <= 3; first++)
        out += drawn_page(lines, first, 0) + CUP(24, 0);
    return {"over80", Args::file, file_of(lines), repeat(27, "\x18"), out, 0, false};
}

// A tab is drawn as one space and counts one column: ten of them on line 10 would carry its
// row past column 80 on a terminal. The cursor then moves over the tabbed line.
Case tabs()
{
    auto lines = numbered(40);
    std::string tabbed = "line 10";
    for (int i = 1; i <= 10; i++)
        tabbed += "\t" + std::to_string(i);
    std::string file = file_of(lines);
    file.replace(file.find("line 10\n"), 7, tabbed);
    lines[10] = "line 10 1 2 3 4 5 6 7 8 9 10";
    std::string keys = repeat(10, "\x18") + repeat(10, "\x04") + "^";
    std::string out = first_page(lines) + repeat(10, CUD) + repeat(10, CUF) + "^";
    return {"tabs", Args::file, file, keys, out, 0, false};
}

// The UTF-8 form of a C1 control, 0xC2 then 0x80..0x9F, shown as "??": CSI "2J" would clear
// the screen, OSC would set the title. Decided on the text: a pair cut by the window's edge
// shows "?" for its visible half, at the right edge on the first page and at the left edge
// once the view is one column to the right.
Case c1_pairs()
{
    std::string cut_right = std::string(79, '-') + "\xC2\x9B" + "2J";
    std::string file = "csi \xC2\x9B"
                       "2J osc \xC2\x9D"
                       "0;owned\xC2\x9C end\n"
                       "\xC2\x9B"
                       "2J\n" +
                       cut_right + "\n" + file_of(numbered(30));
    // The lines as shown, byte for byte: the page's window then cuts them like any other.
    std::vector<std::string> lines = {"csi ??2J osc ??0;owned?? end", "??2J",
                                      std::string(79, '-') + "??2J"};
    for (const auto& line : numbered(30))
        lines.push_back(line);
    std::string out = first_page(lines) + repeat(79, CUF) + drawn_page(lines, 0, 1) + CUP(0, 79);
    return {"c1pairs", Args::file, file, repeat(80, "\x04"), out, 0, false};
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

// Keys typed mid-screen, then into the last column of an upper row and into the
// bottom-right cell: the cursor waits in the last column, so a full row does not move the
// cursor on, and the bottom-right cell scrolls nothing. (Terminals differ on where a move
// left from that waiting cursor lands; a move right after it brings them together.)
Case typed_mid_screen()
{
    auto lines = numbered(30);
    std::string keys = "\x18\x18\x04\x04\x04hi\x1B\t\x01" + repeat(3, "\x18") + repeat(77, "\x04") +
                       "Z\x01\x04" + repeat(19, "\x18") + "E";
    std::string out = first_page(lines) + CUD + CUD + CUF + CUF + CUF + "hi<1B><09>" + CUB +
                      repeat(3, CUD) + repeat(77, CUF) + "Z" + CUB + CUF + repeat(19, CUD) + "E";
    return {"midtyped", Args::file, file_of(lines), keys, out, 0, false};
}

// The file of lone bytes 0x80..0x9F and a pair of 0xC2 and one of them, then the lines
// after, with the page's first lines as a terminal of 8-bit characters or a UTF-8 one is
// given them.
Case c1_bytes_case(const char* name, const std::vector<std::string>& shown,
                   const std::string& after = "")
{
    std::string file = "csi \x9B"
                       "2J osc \x9D"
                       "0;owned\x9C end\n"
                       "tab stop\x88 guarded \x96text\x97 ask \x9B"
                       "6n\n"
                       "pair \xC2\x9B"
                       "2J\n" +
                       after + file_of(numbered(20));
    std::vector<std::string> lines = shown;
    for (const auto& line : numbered(20))
        lines.push_back(line);
    return {name, Args::file, file, "", first_page(lines), 0, false};
}

}  // namespace

Case eight_bit_case()
{
    return c1_bytes_case(
        "eightbit", {"csi ?2J osc ?0;owned? end", "tab stop? guarded ?text? ask ?6n", "pair ??2J"});
}

Case locale_case(bool eight_bit)
{
    std::string sequences = "euro \xE2\x82\xAC smile \xF0\x9F\x98\x80 A grave \xC3\x80\n";
    std::string shown = eight_bit ? "euro \xE2?\xAC smile \xF0??? A grave \xC3?"
                                  : "euro \xE2\x82\xAC smile \xF0\x9F\x98\x80 A grave \xC3\x80";
    return c1_bytes_case(
        eight_bit ? "eightbit" : "utf8",
        {"csi ?2J osc ?0;owned? end", "tab stop? guarded ?text? ask ?6n", "pair ??2J", shown},
        sequences);
}

const std::string& output_on_posix(const Case& c)
{
    return c.posix_output.empty() ? c.output : c.posix_output;
}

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
            {"help", Args::help, "", "\x03", HELP, 0, false},
            {"version", Args::version, "", "\x03", VERSION, 0, false},
            {"slash", Args::slash_help, "", "\x03", HELP, 0, false, unopened},
            {"helpfile", Args::help_and_file, "a\n", "\x03", USAGE, 1, false},
            {"dashes", Args::dashes, "", "\x03", unopened, 0, false},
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
            full_rows_first(),
            full_rows_down_up(),
            full_rows_right(),
            long_rows(),
            tabs(),
            c1_pairs(),
            typed_mid_screen(),
        };
        for (const Case& c : large_cases(TSIZE_MAX))
            list.push_back(c);
        return list;
    }();
    return all;
}

std::vector<Case> scene_cases(bool one_byte_cells)
{
    std::vector<std::string> names = {"full80",  "full80v",  "full80r", "over80",
                                      "scroll",  "right",    "pastend", "tabs",
                                      "c1pairs", "midtyped", "first"};
    if (one_byte_cells)
        names.emplace_back("ctrlbyte");
    std::vector<Case> scenes;
    for (const std::string& name : names)
        for (const Case& c : cases())
            if (c.name == name)
                scenes.push_back(c);
    return scenes;
}
