// Fuzzes the loader: any file bytes, buffer size, read size and read error, and then checks
// every promise of the text buffer and that each load message comes exactly when it should.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/input.h"
#include "output/output.h"
#include "tests/lib/pages.h"
#include "tests/unit/fake_console.h"
#include "text/text.h"

namespace {

// Stops the fuzzer with a message: libFuzzer keeps the input that did it.
void fail(const char* what)
{
    (void)std::fprintf(stderr, "load_fuzz: %s\n", what);
    std::abort();
}

void check(bool holds, const char* what)
{
    if (!holds)
        fail(what);
}

// What loading must give, worked out on whole strings rather than byte by byte.
struct Expected {
    std::string text;
    std::string messages;
};

// The file as DOS text: carriage returns dropped, ended by 0x1A; broken when a read error
// comes before the end.
std::string dos_text(const std::string& file, long error_at, bool& broken)
{
    size_t usable = file.size();
    if (error_at >= 0 && static_cast<size_t>(error_at) < usable)
        usable = static_cast<size_t>(error_at);
    std::string raw = file.substr(0, usable);
    size_t end_mark = raw.find('\x1A');
    broken = error_at >= 0 && end_mark == std::string::npos &&
             static_cast<size_t>(error_at) <= file.size();
    raw.resize(std::min(end_mark, raw.size()));
    std::string kept;
    for (char byte : raw)
        if (byte != '\r')
            kept += byte;
    return kept;
}

// The text and messages the loader's rules give for a file read into tsize bytes.
Expected expected_load(const std::string& file, long error_at, unsigned size)
{
    bool broken = false;
    std::string stream = dos_text(file, error_at, broken);
    Expected result;
    size_t at = 0;
    while (at < stream.size()) {
        size_t newline = stream.find('\n', at);
        size_t end = newline == std::string::npos ? stream.size() : newline + 1;
        std::string piece = stream.substr(at, std::min<size_t>(end - at, LONGEST_LINE));
        at += piece.size();
        bool complete = piece.back() == '\n' || piece.size() == LONGEST_LINE;
        if (at == stream.size() && broken && !complete)
            break;  // the read error takes the piece it interrupts
        piece.resize(std::min(piece.find('\0'), piece.size()));
        if (piece.empty() || piece.back() != '\n') {
            result.messages += SPLIT;
            piece += '\n';
        }
        result.text += piece;
        if (result.text.size() + FILL_RESERVE > size) {
            result.messages += INCOMPLETE;
            break;
        }
    }
    return result;
}

// The buffer's own promises, checked without the model.
void check_buffer()
{
    check(text != nullptr, "no text buffer");
    size_t length = std::strlen(text);
    check(length < tsize, "the text is not shorter than tsize");
    check(std::string(text, length).find('\r') == std::string::npos,
          "a carriage return in the text");
    check(length == 0 || text[length - 1] == '\n', "the last line has no newline");
    size_t column = 0;
    for (size_t i = 0; i < length; i++) {
        column = text[i] == '\n' ? 0 : column + 1;
        check(column <= LONGEST_LINE, "a line longer than 126 characters");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    fuzz::Input input = {data, size};
    fake::reset();
    unsigned char flags = fuzz::take_byte(input);
    bool missing = flags & 1;
    fake::alloc_limit = TSIZE_MAX - (fuzz::take_byte(input) % 64u) * TSIZE_STEP;
    fake::read_chunk = 1 + fuzz::take_byte(input) * 73u;
    unsigned error_low = fuzz::take_byte(input), error_high = fuzz::take_byte(input);
    if (flags & 2)
        fake::read_error_at = static_cast<long>(error_low | error_high << 8) * 4;
    std::string file = fuzz::take_bytes(input, input.size);
    fake::files["f"] = file;

    int status = -1;
    try {
        load(missing ? "g" : "f");
    } catch (const fake::Exit& exit) {
        status = exit.status;
    }
    out_flush();
    if (fake::alloc_limit < TSIZE_MIN) {
        // The file stays open here: the process's end closes it.
        check(status == 1, "no buffer, yet no exit with status 1");
        check(fake::output.empty(), "a message although no buffer could be had");
        return 0;
    }
    check(fake::open_files == 0, "the file was left open");
    check(status == -1, "loading ended the process although a buffer was had");
    check(tsize == fake::alloc_limit, "not the largest buffer that could be had");
    check_buffer();
    if (missing) {
        check(fake::output == CANT_OPEN, "a missing file did not give just \"can't open file\"");
        check(text[0] == '\0', "a missing file gave text");
        return 0;
    }
    Expected expected = expected_load(file, fake::read_error_at, tsize);
    check(fake::output == expected.messages, "the load messages differ from the rules");
    check(text == expected.text, "the text differs from the rules");
    return 0;
}
