// The Windows console's key events as key codes: what DOS's direct console input gives for
// each key of a 101/102-key keyboard, alone and with Shift, Ctrl and Alt, as the PC BIOS's
// keyboard table has it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win_keys.h"

namespace {

// The codes of one event as hexadecimal bytes ("00 4B"), as the table below writes them.
std::string codes_of(const KeyEvent& key, KeyState& state)
{
    // The state goes in with the event, so a caller that passes the same one again lets an earlier
    // event bear on a later one; the Alt test at the end depends on this.
    KeyCodes codes = key_codes(key, state);
    std::string hex;
    for (int i = 0; i < codes.count; i++) {
        const char digits[] = "0123456789ABCDEF";
        // The space goes before each byte but the first, so the text matches a table entry
        // exactly, with no blank at its end. An event that gives no codes leaves the string empty,
        // which the tables write as "".
        hex += hex.empty() ? "" : " ";
        // The high four bits come first and the low four next, always two digits: 0x4B gives '4'
        // then 'B', and 0x03 gives "03" rather than "3".
        hex += digits[codes.code[i] >> 4];
        hex += digits[codes.code[i] & 15];
    }
    return hex;
}

// The codes of one event on its own.
std::string codes_of(const KeyEvent& key)
{
    // A zeroed state for each call keeps one event's result from depending on the event tested
    // before it. A test of a sequence has to hold its own state and call the other overload.
    KeyState state = {};
    return codes_of(key, state);
}

// Modifier sets, in the order of a row's codes.
enum Shifts { PLAIN, SHIFT, CTRL, ALT };

// A key going down with those shift keys and that character (one byte of the code page).
KeyEvent pressed(unsigned short virtual_key, unsigned char scan, bool grey, Shifts shifts,
                 unsigned char character)
{
    // Zeroing first leaves num_lock and the later character bytes clear; a test that wants them
    // sets them on the returned event.
    KeyEvent key = {};
    key.down = true;
    key.virtual_key = virtual_key;
    key.scan = scan;
    key.enhanced = grey;
    // At most one of the three flags comes out set, since the set is a single value and not a
    // mask. Combinations such as Ctrl with Alt are made by changing the event afterwards.
    key.shift = shifts == SHIFT;
    key.ctrl = shifts == CTRL;
    key.alt = shifts == ALT;
    // Character 0 stands for "no character" and makes the length 0, so this helper cannot build an
    // event that carries a zero byte. A character of two bytes needs its length and second byte
    // set by hand.
    key.length = character != 0 ? 1 : 0;
    key.character[0] = character;
    return key;
}

// One key: how Windows reports it (its virtual key on a US layout, scan code, grey flag, and
// the characters it carries alone and with Shift), and the codes DOS gives for it alone, with
// Shift, with Ctrl and with Alt. With Ctrl and with Alt the event carries the key's plain
// character, as wine's console gives it: the codes must not follow it.
struct Row {
    const char* name;
    // The scan code alone does not tell the keys apart: Enter and the keypad's Enter are both
    // 0x1C, yet with Alt they give "00 1C" and "00 A6". The grey flag is what differs between
    // them.
    unsigned char scan;
    bool grey;
    unsigned short virtual_key;
    // 0 where the event carries no character. The white keypad's digit keys have 0 in both fields
    // but still expect a digit with Shift ("37" for keypad 7), so that digit has to come from the
    // key.
    unsigned char plain, shifted;
    // Indexed by Shifts, so the order here must stay that of the enumerators. An empty string
    // means that the combination gives no code at all, as Ctrl with key 1 does.
    const char* codes[4];
};

// The whole keyboard, Num Lock off.
const Row KEYBOARD[] = {
    {"Escape", 0x01, false, VKEY_ESCAPE, 0x1B, 0x1B, {"1B", "1B", "1B", "00 01"}},
    {"key 1", 0x02, false, '1', '1', '!', {"31", "21", "", "00 78"}},
    {"key 2", 0x03, false, '2', '2', '@', {"32", "40", "00 03", "00 79"}},
    {"key 3", 0x04, false, '3', '3', '#', {"33", "23", "", "00 7A"}},
    {"key 4", 0x05, false, '4', '4', '$', {"34", "24", "", "00 7B"}},
    {"key 5", 0x06, false, '5', '5', '%', {"35", "25", "", "00 7C"}},
    {"key 6", 0x07, false, '6', '6', '^', {"36", "5E", "1E", "00 7D"}},
    {"key 7", 0x08, false, '7', '7', '&', {"37", "26", "", "00 7E"}},
    {"key 8", 0x09, false, '8', '8', '*', {"38", "2A", "", "00 7F"}},
    {"key 9", 0x0A, false, '9', '9', '(', {"39", "28", "", "00 80"}},
    {"key 0", 0x0B, false, '0', '0', ')', {"30", "29", "", "00 81"}},
    {"key -", 0x0C, false, VKEY_OEM_MINUS, '-', '_', {"2D", "5F", "1F", "00 82"}},
    {"key =", 0x0D, false, VKEY_OEM_PLUS, '=', '+', {"3D", "2B", "", "00 83"}},
    {"Backspace", 0x0E, false, VKEY_BACK, 0x08, 0x08, {"08", "08", "7F", "00 0E"}},
    {"Tab", 0x0F, false, VKEY_TAB, 0x09, 0x09, {"09", "00 0F", "00 94", "00 A5"}},
    {"key q", 0x10, false, 'Q', 'q', 'Q', {"71", "51", "11", "00 10"}},
    {"key w", 0x11, false, 'W', 'w', 'W', {"77", "57", "17", "00 11"}},
    {"key e", 0x12, false, 'E', 'e', 'E', {"65", "45", "05", "00 12"}},
    {"key r", 0x13, false, 'R', 'r', 'R', {"72", "52", "12", "00 13"}},
    {"key t", 0x14, false, 'T', 't', 'T', {"74", "54", "14", "00 14"}},
    {"key y", 0x15, false, 'Y', 'y', 'Y', {"79", "59", "19", "00 15"}},
    {"key u", 0x16, false, 'U', 'u', 'U', {"75", "55", "15", "00 16"}},
    {"key i", 0x17, false, 'I', 'i', 'I', {"69", "49", "09", "00 17"}},
    {"key o", 0x18, false, 'O', 'o', 'O', {"6F", "4F", "0F", "00 18"}},
    {"key p", 0x19, false, 'P', 'p', 'P', {"70", "50", "10", "00 19"}},
    {"key [", 0x1A, false, VKEY_OEM_4, '[', '{', {"5B", "7B", "1B", "00 1A"}},
    {"key ]", 0x1B, false, VKEY_OEM_6, ']', '}', {"5D", "7D", "1D", "00 1B"}},
    {"Enter", 0x1C, false, VKEY_RETURN, 0x0D, 0x0D, {"0D", "0D", "0A", "00 1C"}},
    {"key a", 0x1E, false, 'A', 'a', 'A', {"61", "41", "01", "00 1E"}},
    {"key s", 0x1F, false, 'S', 's', 'S', {"73", "53", "13", "00 1F"}},
    {"key d", 0x20, false, 'D', 'd', 'D', {"64", "44", "04", "00 20"}},
    {"key f", 0x21, false, 'F', 'f', 'F', {"66", "46", "06", "00 21"}},
    {"key g", 0x22, false, 'G', 'g', 'G', {"67", "47", "07", "00 22"}},
    {"key h", 0x23, false, 'H', 'h', 'H', {"68", "48", "08", "00 23"}},
    {"key j", 0x24, false, 'J', 'j', 'J', {"6A", "4A", "0A", "00 24"}},
    {"key k", 0x25, false, 'K', 'k', 'K', {"6B", "4B", "0B", "00 25"}},
    {"key l", 0x26, false, 'L', 'l', 'L', {"6C", "4C", "0C", "00 26"}},
    {"key ;", 0x27, false, VKEY_OEM_1, ';', ':', {"3B", "3A", "", "00 27"}},
    {"key '", 0x28, false, VKEY_OEM_7, '\'', '"', {"27", "22", "", "00 28"}},
    {"key `", 0x29, false, VKEY_OEM_3, '`', '~', {"60", "7E", "", "00 29"}},
    {"key \\", 0x2B, false, VKEY_OEM_5, '\\', '|', {"5C", "7C", "1C", "00 2B"}},
    {"key z", 0x2C, false, 'Z', 'z', 'Z', {"7A", "5A", "1A", "00 2C"}},
    {"key x", 0x2D, false, 'X', 'x', 'X', {"78", "58", "18", "00 2D"}},
    {"key c", 0x2E, false, 'C', 'c', 'C', {"63", "43", "03", "00 2E"}},
    {"key v", 0x2F, false, 'V', 'v', 'V', {"76", "56", "16", "00 2F"}},
    {"key b", 0x30, false, 'B', 'b', 'B', {"62", "42", "02", "00 30"}},
    {"key n", 0x31, false, 'N', 'n', 'N', {"6E", "4E", "0E", "00 31"}},
    {"key m", 0x32, false, 'M', 'm', 'M', {"6D", "4D", "0D", "00 32"}},
    {"key ,", 0x33, false, VKEY_OEM_COMMA, ',', '<', {"2C", "3C", "", "00 33"}},
    {"key .", 0x34, false, VKEY_OEM_PERIOD, '.', '>', {"2E", "3E", "", "00 34"}},
    {"key /", 0x35, false, VKEY_OEM_2, '/', '?', {"2F", "3F", "", "00 35"}},
    {"keypad *", 0x37, false, VKEY_MULTIPLY, '*', '*', {"2A", "2A", "00 96", "00 37"}},
    {"Space", 0x39, false, VKEY_SPACE, ' ', ' ', {"20", "20", "20", "20"}},
    {"F1", 0x3B, false, VKEY_F1 + 0, 0, 0, {"00 3B", "00 54", "00 5E", "00 68"}},
    {"F2", 0x3C, false, VKEY_F1 + 1, 0, 0, {"00 3C", "00 55", "00 5F", "00 69"}},
    {"F3", 0x3D, false, VKEY_F1 + 2, 0, 0, {"00 3D", "00 56", "00 60", "00 6A"}},
    {"F4", 0x3E, false, VKEY_F1 + 3, 0, 0, {"00 3E", "00 57", "00 61", "00 6B"}},
    {"F5", 0x3F, false, VKEY_F1 + 4, 0, 0, {"00 3F", "00 58", "00 62", "00 6C"}},
    {"F6", 0x40, false, VKEY_F1 + 5, 0, 0, {"00 40", "00 59", "00 63", "00 6D"}},
    {"F7", 0x41, false, VKEY_F1 + 6, 0, 0, {"00 41", "00 5A", "00 64", "00 6E"}},
    {"F8", 0x42, false, VKEY_F1 + 7, 0, 0, {"00 42", "00 5B", "00 65", "00 6F"}},
    {"F9", 0x43, false, VKEY_F1 + 8, 0, 0, {"00 43", "00 5C", "00 66", "00 70"}},
    {"F10", 0x44, false, VKEY_F1 + 9, 0, 0, {"00 44", "00 5D", "00 67", "00 71"}},
    {"keypad 7 Home", 0x47, false, VKEY_NUMPAD0 + 7, 0, 0, {"00 47", "37", "00 77", ""}},
    {"keypad 8 Up", 0x48, false, VKEY_NUMPAD0 + 8, 0, 0, {"00 48", "38", "00 8D", ""}},
    {"keypad 9 PgUp", 0x49, false, VKEY_NUMPAD0 + 9, 0, 0, {"00 49", "39", "00 84", ""}},
    {"keypad -", 0x4A, false, VKEY_SUBTRACT, '-', '-', {"2D", "2D", "00 8E", "00 4A"}},
    {"keypad 4 Left", 0x4B, false, VKEY_NUMPAD0 + 4, 0, 0, {"00 4B", "34", "00 73", ""}},
    {"keypad 5", 0x4C, false, VKEY_NUMPAD0 + 5, 0, 0, {"00 4C", "35", "00 8F", ""}},
    {"keypad 6 Right", 0x4D, false, VKEY_NUMPAD0 + 6, 0, 0, {"00 4D", "36", "00 74", ""}},
    {"keypad +", 0x4E, false, VKEY_ADD, '+', '+', {"2B", "2B", "00 90", "00 4E"}},
    {"keypad 1 End", 0x4F, false, VKEY_NUMPAD0 + 1, 0, 0, {"00 4F", "31", "00 75", ""}},
    {"keypad 2 Down", 0x50, false, VKEY_NUMPAD0 + 2, 0, 0, {"00 50", "32", "00 91", ""}},
    {"keypad 3 PgDn", 0x51, false, VKEY_NUMPAD0 + 3, 0, 0, {"00 51", "33", "00 76", ""}},
    {"keypad 0 Ins", 0x52, false, VKEY_NUMPAD0 + 0, 0, 0, {"00 52", "30", "00 92", ""}},
    {"keypad . Del", 0x53, false, VKEY_DECIMAL, 0, 0, {"00 53", "2E", "00 93", ""}},
    {"the 102nd key", 0x56, false, VKEY_OEM_102, '\\', '|', {"5C", "7C", "", ""}},
    {"F11", 0x57, false, VKEY_F11, 0, 0, {"00 85", "00 87", "00 89", "00 8B"}},
    {"F12", 0x58, false, VKEY_F12, 0, 0, {"00 86", "00 88", "00 8A", "00 8C"}},
    {"keypad Enter", 0x1C, true, VKEY_RETURN, 0x0D, 0x0D, {"0D", "0D", "0A", "00 A6"}},
    {"keypad /", 0x35, true, VKEY_DIVIDE, '/', '/', {"2F", "2F", "00 95", "00 A4"}},
    {"Home", 0x47, true, VKEY_HOME, 0, 0, {"00 47", "00 47", "00 77", "00 97"}},
    {"Up", 0x48, true, VKEY_UP, 0, 0, {"00 48", "00 48", "00 8D", "00 98"}},
    {"PgUp", 0x49, true, VKEY_PRIOR, 0, 0, {"00 49", "00 49", "00 84", "00 99"}},
    {"Left", 0x4B, true, VKEY_LEFT, 0, 0, {"00 4B", "00 4B", "00 73", "00 9B"}},
    {"Right", 0x4D, true, VKEY_RIGHT, 0, 0, {"00 4D", "00 4D", "00 74", "00 9D"}},
    {"End", 0x4F, true, VKEY_END, 0, 0, {"00 4F", "00 4F", "00 75", "00 9F"}},
    {"Down", 0x50, true, VKEY_DOWN, 0, 0, {"00 50", "00 50", "00 91", "00 A0"}},
    {"PgDn", 0x51, true, VKEY_NEXT, 0, 0, {"00 51", "00 51", "00 76", "00 A1"}},
    {"Insert", 0x52, true, VKEY_INSERT, 0, 0, {"00 52", "00 52", "00 92", "00 A2"}},
    {"Delete", 0x53, true, VKEY_DELETE, 0, 0, {"00 53", "00 53", "00 93", "00 A3"}},
};

// Each row is tried four times, each time as a single key press with a fresh state. The row for
// Left with Ctrl, for example, becomes scan 0x4B, grey, ctrl set and no character, and must give
// "00 73".
TEST(WindowsKeys, GiveTheCodesOfTheBiosForEveryKeyAndShift)
{
    const char* const shift_names[] = {"nothing", "Shift", "Ctrl", "Alt"};
    for (const Row& row : KEYBOARD) {
        // Also indexed by Shifts. Key a with Ctrl thus carries 'a' (0x61) but must give "01", and
        // with Alt "00 1E"; a translation that passed the character through would fail both.
        const unsigned char characters[] = {row.plain, row.shifted, row.plain, row.plain};
        for (Shifts shifts : {PLAIN, SHIFT, CTRL, ALT}) {
            // The trace lasts to the end of this loop pass, so a failure below names its key and
            // shift. EXPECT_EQ lets the loop go on, and one run shows all the combinations that
            // differ.
            SCOPED_TRACE(std::string(row.name) + " with " + shift_names[shifts]);
            EXPECT_EQ(row.codes[shifts], codes_of(pressed(row.virtual_key, row.scan, row.grey,
                                                          shifts, characters[shifts])));
        }
    }
}

// With Num Lock on the white keypad types its digits, and Shift gives its other keys back.
TEST(WindowsKeys, GiveTheKeypadsDigitsWithNumLock)
{
    struct Locked {
        unsigned char scan;
        unsigned char character;  // what Windows gives with Num Lock on
        // The codes expected without and with Shift, Num Lock being on for both.
        const char *plain, *shifted;
    };
    // The digit and point keys swap with Shift: scan 0x47 gives "37" alone and "00 47" with it,
    // the reverse of its row in KEYBOARD. The minus key has no second meaning and gives "2D" both
    // times.
    const Locked rows[] = {{0x47, '7', "37", "00 47"},
                           {0x4C, '5', "35", "00 4C"},
                           {0x52, '0', "30", "00 52"},
                           {0x53, '.', "2E", "00 53"},
                           {0x4A, '-', "2D", "2D"}};
    for (const Locked& row : rows) {
        SCOPED_TRACE(row.character);
        // The virtual key is 0, so the expected codes have to be found from the scan code, the
        // character and the flags.
        KeyEvent key = pressed(0, row.scan, false, PLAIN, row.character);
        key.num_lock = true;
        EXPECT_EQ(row.plain, codes_of(key));
        // Only the flag changes: the event still carries its digit, and the expected "00 47" shows
        // that the character must not decide here.
        key.shift = true;
        EXPECT_EQ(row.shifted, codes_of(key));
    }
}

// Events that are not a key with its usual character: the codes come from the key, or from
// the character where there is no key; keys that DOS keeps to itself give nothing.
TEST(WindowsKeys, GiveTheKeysCodesWhateverTheEventCarries)
{
    struct Odd {
        const char* name;
        KeyEvent event;
        const char* codes;
    };
    // The key is taken by value, so the caller's event stays as it was. It sets both flags, which
    // pressed() cannot do; Windows reports AltGr as Ctrl and Alt together.
    auto with = [](KeyEvent key, bool ctrl, bool alt) {
        key.ctrl = ctrl;
        key.alt = alt;
        return key;
    };
    // Both bytes travel in one event and must come out in order, "C3 BC". The length has to be
    // raised to 2, as pressed() set it to 1 for the first byte.
    KeyEvent two_bytes = pressed(0xE7, 0, false, PLAIN, 0xC3);
    two_bytes.length = 2;
    two_bytes.character[1] = 0xBC;
    // The same event going down would give "61"; only the cleared down flag makes the expected
    // result empty.
    KeyEvent released = pressed('A', 0x1E, false, PLAIN, 'a');
    released.down = false;
    // Some rows work as pairs. Escape gives "1B" even with no character, while the dead key gives
    // nothing until it has one. Key Q carrying 'a' gives "61", so the layout's character wins over
    // the key's name, but Ctrl-Break gives nothing although it carries 3. Rows with scan code 0
    // leave the virtual key to identify the key.
    const Odd rows[] = {
        {"Escape carrying no character", pressed(VKEY_ESCAPE, 0x01, false, PLAIN, 0), "1B"},
        {"Escape without a scan code", pressed(VKEY_ESCAPE, 0, false, PLAIN, 0), "1B"},
        {"F11 without a scan code", pressed(VKEY_F11, 0, false, PLAIN, 0), "00 85"},
        {"grey Up without a scan code", pressed(VKEY_UP, 0, false, PLAIN, 0), "00 48"},
        {"Ctrl-Right carrying nothing", pressed(VKEY_RIGHT, 0x4D, true, CTRL, 0), "00 74"},
        {"Ctrl-6 carrying 0x1E", pressed('6', 0x07, false, CTRL, 0x1E), "1E"},
        {"AltGr-Q typing @", with(pressed('Q', 0x10, false, PLAIN, '@'), true, true), "40"},
        {"Ctrl-Alt-F1", with(pressed(VKEY_F1, 0x3B, false, PLAIN, 0), true, true), "00 68"},
        {"a dead key, no character yet", pressed(VKEY_OEM_3, 0x29, false, PLAIN, 0), ""},
        {"a character of the layout", pressed('Q', 0x10, false, PLAIN, 'a'), "61"},
        {"a pasted character, no key", pressed(0xE7, 0, false, PLAIN, '?'), "3F"},
        {"a pasted character of two bytes", two_bytes, "C3 BC"},
        {"a key released", released, ""},
        {"Shift", pressed(0x10, 0x2A, false, SHIFT, 0), ""},
        {"right Ctrl", pressed(0x11, 0x1D, true, CTRL, 0), ""},
        {"Alt", pressed(0x12, 0x38, false, ALT, 0), ""},
        {"Caps Lock", pressed(0x14, 0x3A, false, PLAIN, 0), ""},
        {"Num Lock", pressed(0x90, 0x45, true, PLAIN, 0), ""},
        {"Pause", pressed(0x13, 0x45, false, PLAIN, 0), ""},
        {"Ctrl-Break", pressed(0x03, 0x46, true, CTRL, 3), ""},
        {"Ctrl-Break without a scan code", pressed(0x03, 0, false, CTRL, 3), ""},
        {"Shift without a scan code", pressed(0x10, 0, false, SHIFT, 0), ""},
        {"Scroll Lock", pressed(0x91, 0x46, false, PLAIN, 0), ""},
        {"Print Screen", pressed(0x2C, 0x37, true, PLAIN, 0), ""},
        {"left Windows key", pressed(0x5B, 0x5B, true, PLAIN, 0), ""},
        {"menu key", pressed(0x5D, 0x5D, true, PLAIN, 0), ""},
        {"an event with neither character nor key", pressed(0, 0, false, PLAIN, 0), ""},
    };
    for (const Odd& row : rows) {
        SCOPED_TRACE(row.name);
        // Each event gets a state of its own, so rows can be added or reordered without affecting
        // one another.
        EXPECT_EQ(row.codes, codes_of(row.event));
    }
}

// The events of Alt held while the keypad's digits are typed, each digit's key going down and
// up as the console gives it with Num Lock on (the digit's virtual key and character) or off
// (the grey key's virtual key, no character), then Alt let go carrying that character.
std::vector<KeyEvent> typed_by_number(const char* digits, bool num_lock, unsigned char released)
{
    // Each digit's scan code and, with Num Lock off, its virtual key (keypad 5's is Clear).
    const unsigned char scans[] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
    const unsigned short unlocked[] = {VKEY_INSERT, VKEY_END,   VKEY_DOWN, VKEY_NEXT, VKEY_LEFT,
                                       0x0C,        VKEY_RIGHT, VKEY_HOME, VKEY_UP,   VKEY_PRIOR};
    std::vector<KeyEvent> events = {pressed(0x12, 0x38, false, ALT, 0)};
    for (const char* digit = digits; *digit; digit++) {
        int value = *digit - '0';
        KeyEvent key = num_lock ? pressed(VKEY_NUMPAD0 + value, scans[value], false, ALT, *digit)
                                : pressed(unlocked[value], scans[value], false, ALT, 0);
        key.num_lock = num_lock;
        events.push_back(key);
        key.down = false;
        events.push_back(key);
    }
    KeyEvent alt_up = pressed(0x12, 0x38, false, PLAIN, released);
    alt_up.down = false;
    events.push_back(alt_up);
    return events;
}

// The codes of a run of events, one state kept between them, as the console's keys are read.
std::string codes_of_all(const std::vector<KeyEvent>& events)
{
    KeyState state = {};
    std::string codes;
    for (const KeyEvent& key : events) {
        std::string one = codes_of(key, state);
        codes += one.empty() || codes.empty() ? one : " " + one;
    }
    return codes;
}

// A character typed by number with Alt comes once, when Alt is let go, as the BIOS composes it:
// the number modulo 256, nothing for none; whatever character the console puts on Alt's
// release (wine's none, Windows' its code page's letter for the number, here code page 437's)
// changes nothing.
TEST(WindowsKeys, GiveTheCharacterTypedByNumberWhenAltIsLetGo)
{
    struct Number {
        const char* digits;
        bool num_lock;
        unsigned char released;  // the character on Alt's release
        const char* codes;
    };
    const Number rows[] = {
        {"130", false, 0, "82"},    {"130", true, 0, "82"},  {"65", true, 'A', "41"},
        {"255", false, 0, "FF"},    {"33", true, '!', "21"}, {"321", false, 0, "41"},
        {"0233", true, 0x82, "E9"}, {"256", false, 0, ""},   {"", false, 0, ""},
        {"007", true, 0x07, "07"},
    };
    for (const Number& row : rows) {
        SCOPED_TRACE(std::string("Alt ") + row.digits + (row.num_lock ? ", Num Lock on" : ""));
        EXPECT_EQ(row.codes, codes_of_all(typed_by_number(row.digits, row.num_lock, row.released)));
    }
}

// Alt with a key that is no keypad digit gives that key's Alt code, and its release then gives
// nothing, though wine's console puts the key's letter on it; the next number starts afresh.
TEST(WindowsKeys, GiveNothingWhenAltIsLetGoAfterAnotherKey)
{
    KeyEvent a = pressed('A', 0x1E, false, ALT, 'a');
    KeyEvent a_up = a;
    a_up.down = false;
    std::vector<KeyEvent> events = {pressed(0x12, 0x38, false, ALT, 0), a, a_up};
    KeyEvent alt_up = pressed(0x12, 0x38, false, PLAIN, 'a');
    alt_up.down = false;
    events.push_back(alt_up);
    for (const KeyEvent& key : typed_by_number("66", true, 'B'))
        events.push_back(key);
    EXPECT_EQ("00 1E 42", codes_of_all(events));
}

}  // namespace
