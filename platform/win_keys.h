// The Windows console's key events turned into the key codes DOS's direct console input
// gives: the PC BIOS's keyboard table, looked up by the key and the shift keys held, gives a
// character as its code, or a key without one as 0 and then its extended code.
// Kept free of Windows types so that the host's tests can check it.
#ifndef LUMO_PLATFORM_WIN_KEYS_H
#define LUMO_PLATFORM_WIN_KEYS_H

// One key event as the console reports it, reduced to what the translation needs.
struct KeyEvent {
    bool down;                   // the key went down (or repeats); false when it was let go
    unsigned short virtual_key;  // Windows' virtual key code, which names the key when the
                                 // event has no scan code
    unsigned char scan;          // its PC scan code, 0 when the console gives none
    bool enhanced;               // one of the grey keys of the enhanced keyboard
    bool shift, ctrl, alt;       // the shift keys held (Ctrl and Alt together may be AltGr)
    bool num_lock;               // Num Lock is on: the white keypad types digits
    unsigned char length;        // the bytes of its character in the console's input code
    unsigned char character[4];  // page (a multi-byte one may take several); 0 for none
};

// The codes that one key event gives the key loop: none, a character's bytes, or 0 and an
// extended code.
struct KeyCodes {
    int count;
    unsigned char code[4];
};

// What the translation keeps between events: the number typed on the keypad's digits since Alt
// was last let go, added up as the BIOS adds it, in one byte (so modulo 256).
struct KeyState {
    unsigned char alt_number;
};

// A code as the BIOS keeps it: the extended code in the high byte, the character in the low
// one; 0 for a key and shift set that has none.
using BiosCode = unsigned short;

// Marks the plain and Shift columns of a key that types a character: the event's character
// is taken, which follows the user's keyboard layout and code page, as DOS with its keyboard
// driver follows them.
constexpr BiosCode TYPED = 0xFFFF;

// One key of a 101/102-key keyboard and its codes alone and with Shift, Ctrl and Alt.
struct BiosKey {
    unsigned char scan;
    bool grey;                   // a grey key (Windows' enhanced flag)
    unsigned short virtual_key;  // the key's virtual key code on a US layout
    BiosCode plain, shift, ctrl, alt;
};

// Windows' virtual key codes of the keys in the table that are not letters or digits.
enum : unsigned short {
    VKEY_BACK = 0x08,
    VKEY_TAB = 0x09,
    VKEY_RETURN = 0x0D,
    VKEY_MENU = 0x12,
    VKEY_ESCAPE = 0x1B,
    VKEY_SPACE = 0x20,
    VKEY_PRIOR = 0x21,
    VKEY_NEXT = 0x22,
    VKEY_END = 0x23,
    VKEY_HOME = 0x24,
    VKEY_LEFT = 0x25,
    VKEY_UP = 0x26,
    VKEY_RIGHT = 0x27,
    VKEY_DOWN = 0x28,
    VKEY_INSERT = 0x2D,
    VKEY_DELETE = 0x2E,
    VKEY_NUMPAD0 = 0x60,
    VKEY_MULTIPLY = 0x6A,
    VKEY_ADD = 0x6B,
    VKEY_SUBTRACT = 0x6D,
    VKEY_DECIMAL = 0x6E,
    VKEY_DIVIDE = 0x6F,
    VKEY_F1 = 0x70,
    VKEY_F11 = 0x7A,
    VKEY_F12 = 0x7B,
    VKEY_OEM_1 = 0xBA,
    VKEY_OEM_PLUS = 0xBB,
    VKEY_OEM_COMMA = 0xBC,
    VKEY_OEM_MINUS = 0xBD,
    VKEY_OEM_PERIOD = 0xBE,
    VKEY_OEM_2 = 0xBF,
    VKEY_OEM_3 = 0xC0,
    VKEY_OEM_4 = 0xDB,
    VKEY_OEM_5 = 0xDC,
    VKEY_OEM_6 = 0xDD,
    VKEY_OEM_7 = 0xDE,
    VKEY_OEM_102 = 0xE2
};

// The PC BIOS's keyboard table (int 16h, function 10h, which DOS's direct console input
// reads). Keys it leaves out give nothing: the shifts and locks, Print Screen, Pause and
// Break, and the Windows and menu keys that DOS never knew.
constexpr BiosKey BIOS_KEYS[] = {
    // scan, grey, virtual key, plain, Shift, Ctrl, Alt
    {0x01, false, VKEY_ESCAPE, 0x011B, 0x011B, 0x011B, 0x0100},
    {0x02, false, '1', TYPED, TYPED, 0, 0x7800},
    {0x03, false, '2', TYPED, TYPED, 0x0300, 0x7900},
    {0x04, false, '3', TYPED, TYPED, 0, 0x7A00},
    {0x05, false, '4', TYPED, TYPED, 0, 0x7B00},
    {0x06, false, '5', TYPED, TYPED, 0, 0x7C00},
    {0x07, false, '6', TYPED, TYPED, 0x071E, 0x7D00},
    {0x08, false, '7', TYPED, TYPED, 0, 0x7E00},
    {0x09, false, '8', TYPED, TYPED, 0, 0x7F00},
    {0x0A, false, '9', TYPED, TYPED, 0, 0x8000},
    {0x0B, false, '0', TYPED, TYPED, 0, 0x8100},
    {0x0C, false, VKEY_OEM_MINUS, TYPED, TYPED, 0x0C1F, 0x8200},
    {0x0D, false, VKEY_OEM_PLUS, TYPED, TYPED, 0, 0x8300},
    {0x0E, false, VKEY_BACK, 0x0E08, 0x0E08, 0x0E7F, 0x0E00},
    {0x0F, false, VKEY_TAB, 0x0F09, 0x0F00, 0x9400, 0xA500},
    {0x10, false, 'Q', TYPED, TYPED, 0x1011, 0x1000},
    {0x11, false, 'W', TYPED, TYPED, 0x1117, 0x1100},
    {0x12, false, 'E', TYPED, TYPED, 0x1205, 0x1200},
    {0x13, false, 'R', TYPED, TYPED, 0x1312, 0x1300},
    {0x14, false, 'T', TYPED, TYPED, 0x1414, 0x1400},
    {0x15, false, 'Y', TYPED, TYPED, 0x1519, 0x1500},
    {0x16, false, 'U', TYPED, TYPED, 0x1615, 0x1600},
    {0x17, false, 'I', TYPED, TYPED, 0x1709, 0x1700},
    {0x18, false, 'O', TYPED, TYPED, 0x180F, 0x1800},
    {0x19, false, 'P', TYPED, TYPED, 0x1910, 0x1900},
    {0x1A, false, VKEY_OEM_4, TYPED, TYPED, 0x1A1B, 0x1A00},
    {0x1B, false, VKEY_OEM_6, TYPED, TYPED, 0x1B1D, 0x1B00},
    {0x1C, false, VKEY_RETURN, 0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},
    {0x1E, false, 'A', TYPED, TYPED, 0x1E01, 0x1E00},
    {0x1F, false, 'S', TYPED, TYPED, 0x1F13, 0x1F00},
    {0x20, false, 'D', TYPED, TYPED, 0x2004, 0x2000},
    {0x21, false, 'F', TYPED, TYPED, 0x2106, 0x2100},
    {0x22, false, 'G', TYPED, TYPED, 0x2207, 0x2200},
    {0x23, false, 'H', TYPED, TYPED, 0x2308, 0x2300},
    {0x24, false, 'J', TYPED, TYPED, 0x240A, 0x2400},
    {0x25, false, 'K', TYPED, TYPED, 0x250B, 0x2500},
    {0x26, false, 'L', TYPED, TYPED, 0x260C, 0x2600},
    {0x27, false, VKEY_OEM_1, TYPED, TYPED, 0, 0x2700},
    {0x28, false, VKEY_OEM_7, TYPED, TYPED, 0, 0x2800},
    {0x29, false, VKEY_OEM_3, TYPED, TYPED, 0, 0x2900},
    {0x2B, false, VKEY_OEM_5, TYPED, TYPED, 0x2B1C, 0x2B00},
    {0x2C, false, 'Z', TYPED, TYPED, 0x2C1A, 0x2C00},
    {0x2D, false, 'X', TYPED, TYPED, 0x2D18, 0x2D00},
    {0x2E, false, 'C', TYPED, TYPED, 0x2E03, 0x2E00},
    {0x2F, false, 'V', TYPED, TYPED, 0x2F16, 0x2F00},
    {0x30, false, 'B', TYPED, TYPED, 0x3002, 0x3000},
    {0x31, false, 'N', TYPED, TYPED, 0x310E, 0x3100},
    {0x32, false, 'M', TYPED, TYPED, 0x320D, 0x3200},
    {0x33, false, VKEY_OEM_COMMA, TYPED, TYPED, 0, 0x3300},
    {0x34, false, VKEY_OEM_PERIOD, TYPED, TYPED, 0, 0x3400},
    {0x35, false, VKEY_OEM_2, TYPED, TYPED, 0, 0x3500},
    {0x37, false, VKEY_MULTIPLY, 0x372A, 0x372A, 0x9600, 0x3700},
    {0x39, false, VKEY_SPACE, TYPED, TYPED, 0x3920, 0x3920},
    {0x3B, false, VKEY_F1 + 0, 0x3B00, 0x5400, 0x5E00, 0x6800},
    {0x3C, false, VKEY_F1 + 1, 0x3C00, 0x5500, 0x5F00, 0x6900},
    {0x3D, false, VKEY_F1 + 2, 0x3D00, 0x5600, 0x6000, 0x6A00},
    {0x3E, false, VKEY_F1 + 3, 0x3E00, 0x5700, 0x6100, 0x6B00},
    {0x3F, false, VKEY_F1 + 4, 0x3F00, 0x5800, 0x6200, 0x6C00},
    {0x40, false, VKEY_F1 + 5, 0x4000, 0x5900, 0x6300, 0x6D00},
    {0x41, false, VKEY_F1 + 6, 0x4100, 0x5A00, 0x6400, 0x6E00},
    {0x42, false, VKEY_F1 + 7, 0x4200, 0x5B00, 0x6500, 0x6F00},
    {0x43, false, VKEY_F1 + 8, 0x4300, 0x5C00, 0x6600, 0x7000},
    {0x44, false, VKEY_F1 + 9, 0x4400, 0x5D00, 0x6700, 0x7100},
    // The white keypad: its Shift column is also what it types with Num Lock on. Alt and
    // its digits type a character by number instead.
    {0x47, false, VKEY_NUMPAD0 + 7, 0x4700, 0x4737, 0x7700, 0},
    {0x48, false, VKEY_NUMPAD0 + 8, 0x4800, 0x4838, 0x8D00, 0},
    {0x49, false, VKEY_NUMPAD0 + 9, 0x4900, 0x4939, 0x8400, 0},
    {0x4A, false, VKEY_SUBTRACT, 0x4A2D, 0x4A2D, 0x8E00, 0x4A00},
    {0x4B, false, VKEY_NUMPAD0 + 4, 0x4B00, 0x4B34, 0x7300, 0},
    {0x4C, false, VKEY_NUMPAD0 + 5, 0x4C00, 0x4C35, 0x8F00, 0},
    {0x4D, false, VKEY_NUMPAD0 + 6, 0x4D00, 0x4D36, 0x7400, 0},
    {0x4E, false, VKEY_ADD, 0x4E2B, 0x4E2B, 0x9000, 0x4E00},
    {0x4F, false, VKEY_NUMPAD0 + 1, 0x4F00, 0x4F31, 0x7500, 0},
    {0x50, false, VKEY_NUMPAD0 + 2, 0x5000, 0x5032, 0x9100, 0},
    {0x51, false, VKEY_NUMPAD0 + 3, 0x5100, 0x5133, 0x7600, 0},
    {0x52, false, VKEY_NUMPAD0 + 0, 0x5200, 0x5230, 0x9200, 0},
    {0x53, false, VKEY_DECIMAL, 0x5300, 0x532E, 0x9300, 0},
    {0x56, false, VKEY_OEM_102, TYPED, TYPED, 0, 0},
    {0x57, false, VKEY_F11, 0x8500, 0x8700, 0x8900, 0x8B00},
    {0x58, false, VKEY_F12, 0x8600, 0x8800, 0x8A00, 0x8C00},
    // The grey keys. The BIOS marks their codes with 0xE0 in place of a character, which
    // DOS gives as 0, as for any other extended code.
    {0x1C, true, VKEY_RETURN, 0x1C0D, 0x1C0D, 0x1C0A, 0xA600},
    {0x35, true, VKEY_DIVIDE, 0x352F, 0x352F, 0x9500, 0xA400},
    {0x47, true, VKEY_HOME, 0x47E0, 0x47E0, 0x77E0, 0x9700},
    {0x48, true, VKEY_UP, 0x48E0, 0x48E0, 0x8DE0, 0x9800},
    {0x49, true, VKEY_PRIOR, 0x49E0, 0x49E0, 0x84E0, 0x9900},
    {0x4B, true, VKEY_LEFT, 0x4BE0, 0x4BE0, 0x73E0, 0x9B00},
    {0x4D, true, VKEY_RIGHT, 0x4DE0, 0x4DE0, 0x74E0, 0x9D00},
    {0x4F, true, VKEY_END, 0x4FE0, 0x4FE0, 0x75E0, 0x9F00},
    {0x50, true, VKEY_DOWN, 0x50E0, 0x50E0, 0x91E0, 0xA000},
    {0x51, true, VKEY_NEXT, 0x51E0, 0x51E0, 0x76E0, 0xA100},
    {0x52, true, VKEY_INSERT, 0x52E0, 0x52E0, 0x92E0, 0xA200},
    {0x53, true, VKEY_DELETE, 0x53E0, 0x53E0, 0x93E0, 0xA300},
};

// The table's row for the key: found by its scan code and grey flag, or by its virtual key
// where the console gives no scan code; nullptr for a key the BIOS does not know. The white
// keypad's keys have other virtual keys with Num Lock off (VK_HOME for keypad 7), which are
// the grey keys' own: without a scan code, those are taken for the grey keys.
inline const BiosKey* bios_key(const KeyEvent& key)
{
    for (const BiosKey& row : BIOS_KEYS) {
        if (key.scan != 0 ? row.scan == key.scan && row.grey == key.enhanced
                          : row.virtual_key == key.virtual_key)
            return &row;
    }
    return nullptr;
}

// The scan code of either Alt key.
constexpr unsigned char SCAN_ALT = 0x38;

// A key of the white keypad, which Num Lock and Alt change.
inline bool white_keypad(const BiosKey& row)
{
    return !row.grey && row.scan >= 0x47 && row.scan <= 0x53;
}

// A digit of the white keypad, which Alt turns into part of a character code typed by number.
inline bool keypad_digit(const BiosKey& row)
{
    return white_keypad(row) && row.scan != 0x4A && row.scan != 0x4E && row.scan != 0x53;
}

// The digit a key of the white keypad types with Num Lock on, which its Shift column holds.
inline unsigned char keypad_value(const BiosKey& row)
{
    return static_cast<unsigned char>((row.shift & 0xFF) - '0');
}

// The virtual keys of the keys that DOS keeps to itself, which a console may report without a
// scan code (Ctrl-Break with the character 3): the shifts and locks, Break, Pause, Print
// Screen, the Windows and menu keys.
inline bool kept_key(unsigned short virtual_key)
{
    switch (virtual_key) {
    case 0x03:  // Break
    case 0x10:  // Shift
    case 0x11:  // Ctrl
    case 0x12:  // Alt
    case 0x13:  // Pause
    case 0x14:  // Caps Lock
    case 0x2C:  // Print Screen
    case 0x5B:  // the left Windows key
    case 0x5C:  // the right Windows key
    case 0x5D:  // the menu key
    case 0x90:  // Num Lock
    case 0x91:  // Scroll Lock
        return true;
    default: return virtual_key >= 0xA0 && virtual_key <= 0xA5;  // the left and right shifts
    }
}

// The codes DOS gives for a BIOS code: none, its character, or 0 and its extended code.
inline KeyCodes codes_of(BiosCode code)
{
    auto character = static_cast<unsigned char>(code & 0xFF);
    auto extended = static_cast<unsigned char>(code >> 8);
    if (code == 0)
        return {0, {0, 0, 0, 0}};
    if (character == 0 || character == 0xE0)
        return {2, {0, extended, 0, 0}};
    return {1, {character, 0, 0, 0}};
}

// The event's own character, where it has one.
inline KeyCodes character_of(const KeyEvent& key)
{
    KeyCodes codes = {key.length, {0, 0, 0, 0}};
    for (int i = 0; i < key.length && i < 4; i++)
        codes.code[i] = key.character[i];
    return codes;
}

// Alt let go: the character typed by number with it, as the BIOS gives it, the number modulo
// 256 and nothing for 0 or for no digit. The character a console puts on Alt's release is left
// alone: wine's carries none, and Windows' is its own code page's letter for the number, which
// need not be the byte DOS gives (Alt 0233 is 0xE9 to DOS, an "e" with an accent to Windows).
inline KeyCodes alt_released(KeyState& state)
{
    unsigned char number = state.alt_number;
    state.alt_number = 0;
    return number != 0 ? KeyCodes{1, {number, 0, 0, 0}} : KeyCodes{0, {0, 0, 0, 0}};
}

// The key codes of one event, as DOS gives them for that key and those shift keys: Alt before
// Ctrl before Shift, as the BIOS looks them up. Ctrl and Alt together with a character are
// AltGr, which types it. A character typed by number with Alt arrives when Alt is let go; Alt
// going down, or repeating while held, gives nothing and keeps the digits typed.
inline KeyCodes key_codes(const KeyEvent& key, KeyState& state)
{
    if (key.virtual_key == VKEY_MENU || key.scan == SCAN_ALT)
        return key.down ? KeyCodes{0, {0, 0, 0, 0}} : alt_released(state);
    if (!key.down)
        return {0, {0, 0, 0, 0}};
    const BiosKey* row = bios_key(key);
    if (!row)  // a key DOS keeps to itself, or one with no key behind it, such as pasted text
        return key.scan == 0 && !kept_key(key.virtual_key) ? character_of(key)
                                                           : KeyCodes{0, {0, 0, 0, 0}};
    if (key.ctrl && key.alt && key.length != 0)
        return character_of(key);
    if (key.alt) {
        if (keypad_digit(*row)) {
            state.alt_number =
                static_cast<unsigned char>(state.alt_number * 10 + keypad_value(*row));
            return {0, {0, 0, 0, 0}};
        }
        return codes_of(row->alt);
    }
    if (key.ctrl)
        return codes_of(row->ctrl);
    bool shifted = white_keypad(*row) ? key.shift != key.num_lock : key.shift;
    BiosCode code = shifted ? row->shift : row->plain;
    return code == TYPED ? character_of(key) : codes_of(code);
}

#endif
