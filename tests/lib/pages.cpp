// lumo's expected output built from a text's lines: its messages and the pages it draws.
#include "tests/lib/pages.h"

#include "tests/lib/bytes.h"

// The same lines give both sides of a test: file_of makes the input, and first_page wraps
// drawn_page, a window of 25 rows by 80 columns, for the output. drawn_page copies bytes
// unchanged, so lines with control bytes must be given to it as already shown.
std::vector<std::string> numbered(int n, const std::string& prefix)
{
    std::vector<std::string> lines;
    lines.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; i++)
        lines.push_back(prefix + std::to_string(i));
    return lines;
}

std::string file_of(const std::vector<std::string>& lines)
{
    std::string file;
    for (const auto& line : lines)
        file += line + "\n";
    return file;
}

std::string repeat(size_t n, const std::string& piece)
{
    std::string all;
    all.reserve(n * piece.size());
    for (size_t i = 0; i < n; i++)
        all += piece;
    return all;
}

std::string as_shown(const std::string& line)
{
    std::string seen = line;
    for (char& byte : seen) {
        // Where char is signed, 0x80 to 0xFF would be negative and turn into "?" below; unsigned,
        // they stay as they are.
        unsigned char b = static_cast<unsigned char>(byte);
        if (b == '\t')
            byte = ' ';
        else if (b < 0x20 || b == 0x7F)
            byte = '?';
    }
    return seen;
}

std::string drawn_page(const std::vector<std::string>& lines, int first, int scrx)
{
    if (first > static_cast<int>(lines.size()))
        return SHOW_FAILED;
    std::string bytes = CUP(0, 0);
    for (int row = 0; row < 25; row++) {
        // The newline comes before each row but the first, so none follows the bottom row and
        // scrolls the screen.
        bytes += (row ? NL : "") + EL;
        // With 10 lines and first 1, rows 0 to 8 are drawn, row 9 is erased and the message ends
        // the page.
        if (first + row == static_cast<int>(lines.size()))
            return bytes + SHOW_FAILED;
        const std::string& line = lines[static_cast<size_t>(first) + static_cast<size_t>(row)];
        // A line no longer than scrx leaves its row blank; substr would throw if scrx were past
        // its end.
        if (static_cast<int>(line.size()) > scrx)
            bytes += line.substr(static_cast<size_t>(scrx), 80);
    }
    return bytes;
}

std::string first_page(const std::vector<std::string>& lines)
{
    return CUP(0, 0) + ED + drawn_page(lines) + CUP(0, 0);
}
