// The Windows console's key events as key codes: what DOS's direct console input would give.
#include <gtest/gtest.h>

#include <string>

#include "platform/win_keys.h"
#include "tests/lib/bytes.h"

namespace {

// The codes of one event as a byte string, for whole comparison.
std::string codes_of(const KeyEvent& key)
{
    KeyCodes codes = key_codes(key);
    return std::string(reinterpret_cast<const char*>(codes.code), static_cast<size_t>(codes.count));
}

struct Row {
    const char* key;
    KeyEvent event;     // down, character, scan, enhanced, alt
    std::string codes;  // what the key loop gets, in order
};

const std::string NONE;

// Two codes: 0, then the scan code.
std::string two(unsigned char scan)
{
    return std::string(1, '\0') + static_cast<char>(scan);
}

TEST(WindowsKeys, GiveTheCodesDosGives)
{
    const Row rows[] = {
        {"a", {true, 'a', 0x1E, false, false}, "a"},
        {"Ctrl-C, a code like any other", {true, 3, 0x2E, false, false}, "\x03"},
        {"Escape", {true, 27, 0x01, false, false}, "\x1B"},
        {"Enter of the keypad", {true, 13, 0x1C, true, false}, "\r"},
        {"F1", {true, 0, 0x3B, false, false}, two(0x3B)},
        {"Up of the keypad", {true, 0, 0x48, false, false}, two(0x48)},
        {"grey Up: 0 first, never 0xE0", {true, 0, 0x48, true, false}, two(0x48)},
        {"grey Delete", {true, 0, 0x53, true, false}, two(0x53)},
        {"a character 0xE0 is no prefix", {true, 0xE0, 0x28, false, false}, "\xE0"},
        {"Ctrl-2, whose scan code reads as Ctrl-C", {true, 0, 0x03, false, false}, two(0x03)},
        {"Alt-X, which has no character under DOS", {true, 'x', 0x2D, false, true}, two(0x2D)},
        {"AltGr-Q, a character of its own", {true, '@', 0x10, false, false}, "@"},
        {"keypad * beside Print Screen", {true, '*', 0x37, false, false}, "*"},
        {"a pasted character without a key", {true, 'x', 0x00, false, false}, "x"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_BYTES(row.codes, codes_of(row.event));
    }
}

TEST(WindowsKeys, GiveNothingForKeysDosKeepsToItself)
{
    const Row rows[] = {
        {"a released", {false, 'a', 0x1E, false, false}, NONE},
        {"Shift", {true, 0, 0x2A, false, false}, NONE},
        {"right Ctrl", {true, 0, 0x1D, true, false}, NONE},
        {"AltGr alone", {true, 0, 0x38, true, false}, NONE},
        {"Caps Lock", {true, 0, 0x3A, false, false}, NONE},
        {"Num Lock", {true, 0, 0x45, true, false}, NONE},
        {"Pause", {true, 0, 0x45, false, false}, NONE},
        {"Ctrl-Break", {true, 3, 0x46, true, false}, NONE},
        {"Print Screen", {true, 0, 0x37, true, false}, NONE},
        {"Windows key", {true, 0, 0x5B, true, false}, NONE},
        {"an event with neither character nor key", {true, 0, 0x00, false, false}, NONE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_BYTES(row.codes, codes_of(row.event));
    }
}

// Alt held, keypad digits typed, Alt let go: the character arrives once, at the end, as DOS
// gives it; the digits and Alt itself give nothing.
TEST(WindowsKeys, GiveACharacterTypedByNumberWhenAltIsLetGo)
{
    const KeyEvent typed[] = {
        {true, 0, 0x38, false, true},  // Alt
        {true, 0, 0x4B, false, true},  // keypad 4
        {false, 0, 0x4B, false, true},
        {true, '6', 0x4D, false, true},  // keypad 6, as some consoles report it
        {false, 0, 0x4D, false, true},
        {false, 'A', 0x38, false, false},  // Alt let go, with the character 65
    };
    std::string codes;
    for (const KeyEvent& key : typed)
        codes += codes_of(key);
    EXPECT_BYTES("A", codes);
}

}  // namespace
