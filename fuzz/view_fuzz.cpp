// Fuzzes the whole viewer: any file and any keys through lumo's own start-up and key loop,
// on a UTF-8 or an 8-bit terminal or a code-page console, then checks that the output is made only
// of lumo's own pieces, that no control byte of the file reaches the terminal, that the view stays
// in bounds, and that a rerun is the same.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "control/control.h"
#include "fuzz/input.h"
#include "output/output.h"
#include "screen/screen.h"
#include "tests/lib/pages.h"
#include "tests/unit/fake_console.h"
#include "text/text.h"

int lumo_main(int argc, char** argv);  // control/main.cpp, built under this name here

namespace {

// Stops the fuzzer with a message: libFuzzer keeps the input that did it.
void fail(const char* what, size_t at = 0)
{
    (void)std::fprintf(stderr, "view_fuzz: %s (output byte %zu)\n", what, at);
    std::abort();
}

void check(bool holds, const char* what, size_t at = 0)
{
    if (!holds)
        fail(what, at);
}

// Before every key: the view state within its bounds.
void check_view()
{
    check(cury >= 0 && cury <= 24, "cury out of 0..24");
    check(curx >= 0 && curx <= 79, "curx out of 0..79");
    check(scrx >= 0 && scrx <= 48, "scrx out of 0..48");
    check(scry >= 0, "scry below 0");
}

// True when s holds two decimal digits at at, and they form a number from 1 to most.
bool two_digits(const std::string& s, size_t at, int most)
{
    if (at + 2 > s.size() || s[at] < '0' || s[at] > '9' || s[at + 1] < '0' || s[at + 1] > '9')
        return false;
    int value = (s[at] - '0') * 10 + (s[at + 1] - '0');
    return value >= 1 && value <= most;
}

// The length of lumo's control sequence starting at the ESC at, or 0 when it is not one:
// the cursor position with row 1..25 and column 1..80, erase line and screen, four moves.
size_t sequence_at(const std::string& s, size_t at)
{
    if (at + 2 >= s.size() || s[at + 1] != '[')
        return 0;
    if (std::strchr("KJABCD", s[at + 2]) != nullptr)
        return 3;
    if (at + 8 <= s.size() && two_digits(s, at + 2, 25) && s[at + 4] == ';' &&
        two_digits(s, at + 5, 80) && s[at + 7] == 'H')
        return 8;
    return 0;
}

// The code point of the valid UTF-8 sequence at the output's byte at, and its length; a
// length of 0 where none starts there (an overlong form, a surrogate, past U+10FFFF, cut
// short, or no lead byte).
struct Decoded {
    unsigned long code_point;
    size_t length;
};
Decoded decode(const std::string& s, size_t at)
{
    auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char lead = byte(at);
    size_t length = lead >= 0xF0 && lead < 0xF8 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || lead >= 0xF8 || at + length > s.size())
        return {0, 0};
    unsigned long code_point = lead & (0x7F >> length);
    for (size_t i = 1; i < length; i++) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return {0, 0};
        code_point = code_point << 6 | (byte(at + i) & 0x3F);
    }
    const unsigned long least[] = {0, 0, 0x80, 0x800, 0x10000};
    bool surrogate = code_point >= 0xD800 && code_point <= 0xDFFF;
    if (code_point < least[length] || surrogate || code_point > 0x10FFFF)
        return {0, 0};
    return {code_point, length};
}

// The output is lumo's sequences, CR LF pairs and bytes a terminal only shows: the echo
// forms, the messages and the text are all made of those. No control byte of the text is
// written as it is, a tab neither; nor is the UTF-8 form of a C1 control (0xC2 then 0x80 to
// 0x9F), nor on an 8-bit terminal any byte 0x80 to 0x9F, nor on a UTF-8 one any byte 0x80 to
// 0x9F outside a valid UTF-8 sequence.
void check_output(const std::string& out, Charset charset)
{
    for (size_t at = 0; at < out.size();) {
        unsigned char byte = static_cast<unsigned char>(out[at]);
        bool c1 = byte >= 0x80 && byte <= 0x9F;
        Decoded sequence = charset == Charset::utf8 ? decode(out, at) : Decoded{0, 0};
        if (byte == 0x1B) {
            size_t length = sequence_at(out, at);
            check(length != 0, "an escape byte that starts none of lumo's sequences", at);
            at += length;
        } else if (byte == '\r') {
            check(at + 1 < out.size() && out[at + 1] == '\n',
                  "a carriage return without a line feed", at);
            at += 2;
        } else if (sequence.length > 1) {
            check(sequence.code_point > 0x9F, "the UTF-8 form of a C1 control reached the terminal",
                  at);
            at += sequence.length;
        } else {
            check(byte != '\n', "a line feed without a carriage return", at);
            check(byte >= 0x20, "a control byte reached the terminal", at);
            check(byte != 0x7F, "0x7F reached the terminal", at);
            check(!c1 || charset != Charset::eight_bit, "a C1 control reached an 8-bit terminal",
                  at);
            check(!c1 || charset != Charset::utf8,
                  "a byte 0x80..0x9F outside a UTF-8 sequence reached a UTF-8 terminal", at);
            check(!c1 || at == 0 || static_cast<unsigned char>(out[at - 1]) != 0xC2,
                  "the UTF-8 form of a C1 control reached the terminal", at);
            at++;
        }
    }
}

// One run of lumo over the file and keys; the exit status, or -1 when main returned 0.
int run(int argc, const std::string& file, const std::string& keys, unsigned alloc_limit,
        bool missing, Charset charset)
{
    fake::reset();
    fake::charset = charset;
    fake::files["f"] = file;
    fake::type(keys);
    fake::alloc_limit = alloc_limit;
    fake::before_key = check_view;
    int status;
    try {
        char program[] = "lumo", present[] = "f", absent[] = "g";
        char* argv[] = {program, missing ? absent : present, present, nullptr};
        status = lumo_main(argc, argv);
    } catch (const fake::Exit& exit) {
        status = exit.status;
    }
    out_flush();
    check_view();
    // Without a buffer the file stays open for the process's end to close.
    check(fake::open_files == 0 || (status == 1 && alloc_limit < TSIZE_MIN),
          "the file was left open");
    return status;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    fuzz::Input input = {data, size};
    unsigned char flags = fuzz::take_byte(input);
    bool missing = flags & 1;
    int argc = (flags & 6) == 6 ? ((flags & 8) ? 1 : 3) : 2;
    Charset charset = (flags & 16) != 0   ? Charset::eight_bit
                      : (flags & 32) != 0 ? Charset::code_page
                                          : Charset::utf8;
    unsigned alloc_limit = TSIZE_MAX - (fuzz::take_byte(input) % 64u) * TSIZE_STEP;
    unsigned low = fuzz::take_byte(input), high = fuzz::take_byte(input);
    std::string file = fuzz::take_bytes(input, (low | high << 8) % (input.size + 1));
    std::string keys = fuzz::take_bytes(input, input.size);

    int status = run(argc, file, keys, alloc_limit, missing, charset);
    std::string first = fake::output;
    if (argc != 2) {
        check(status == 1 && first == USAGE, "a wrong argument count without the usage line");
    } else if (alloc_limit < TSIZE_MIN) {
        check(status == 1 && first.empty(), "no buffer, yet not a silent exit with status 1");
    } else {
        check(status == 0, "the key loop ended with a status other than 0");
        check_output(first, charset);
    }
    int again = run(argc, file, keys, alloc_limit, missing, charset);
    check(again == status && fake::output == first, "the same input gave different output");
    return 0;
}
