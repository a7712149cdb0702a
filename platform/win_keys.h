// The Windows console's key events turned into the key codes DOS's direct console input
// gives: a character as its code, a key without one as 0 and then its PC scan code.
// Kept free of Windows types so that the host's tests can check it.
#ifndef LUMO_PLATFORM_WIN_KEYS_H
#define LUMO_PLATFORM_WIN_KEYS_H

// One key event as the console reports it, reduced to what the translation needs.
struct KeyEvent {
    bool down;                // the key went down (or repeats); false when it was let go
    unsigned char character;  // its character in the console's input code page, 0 for none
    unsigned char scan;       // its PC scan code
    bool enhanced;            // one of the grey keys of the enhanced keyboard
    bool alt;                 // Alt is held without Ctrl (Ctrl and Alt together are AltGr)
};

// The codes that one key event gives the key loop: none, one, or 0 and a scan code.
struct KeyCodes {
    int count;
    unsigned char code[2];
};

// PC scan codes that the translation treats apart.
constexpr unsigned char SCAN_CTRL = 0x1D, SCAN_LEFT_SHIFT = 0x2A, SCAN_RIGHT_SHIFT = 0x36,
                        SCAN_PRINT = 0x37, SCAN_ALT = 0x38, SCAN_CAPS_LOCK = 0x3A,
                        SCAN_NUM_LOCK = 0x45, SCAN_SCROLL_LOCK = 0x46, SCAN_KEYPAD_7 = 0x47,
                        SCAN_KEYPAD_MINUS = 0x4A, SCAN_KEYPAD_PLUS = 0x4E, SCAN_KEYPAD_DOT = 0x53,
                        SCAN_LEFT_WINDOWS = 0x5B, SCAN_MENU = 0x5D;

// Keys that DOS keeps to itself: the shifts and locks, Print Screen, Pause and Break, and the
// Windows and menu keys that DOS never knew.
inline bool dos_keeps(const KeyEvent& key)
{
    switch (key.scan) {
    case SCAN_CTRL:
    case SCAN_LEFT_SHIFT:
    case SCAN_RIGHT_SHIFT:
    case SCAN_ALT:
    case SCAN_CAPS_LOCK:
    case SCAN_NUM_LOCK:     // Pause shares it
    case SCAN_SCROLL_LOCK:  // Ctrl-Break shares it
        return true;
    case SCAN_PRINT:  // without the grey flag it is the keypad's "*"
        return key.enhanced;
    default: return key.enhanced && key.scan >= SCAN_LEFT_WINDOWS && key.scan <= SCAN_MENU;
    }
}

// A digit of the white keypad, which Alt turns into part of a character code typed by number.
inline bool alt_number_digit(const KeyEvent& key)
{
    return key.alt && !key.enhanced && key.scan >= SCAN_KEYPAD_7 && key.scan < SCAN_KEYPAD_DOT &&
           key.scan != SCAN_KEYPAD_MINUS && key.scan != SCAN_KEYPAD_PLUS;
}

// The key codes of one key event, as DOS gives them. Grey keys come as 0 and their scan code,
// never with the 0xE0 that Windows' own getch puts first; Ctrl-C is simply the code 3.
inline KeyCodes key_codes(const KeyEvent& key)
{
    if (!key.down) {
        // A character typed by number with Alt arrives when Alt is let go.
        if (key.scan == SCAN_ALT && key.character != 0)
            return {1, {key.character, 0}};
        return {0, {0, 0}};
    }
    if (dos_keeps(key) || alt_number_digit(key))
        return {0, {0, 0}};
    if (key.character != 0 && !key.alt)
        return {1, {key.character, 0}};
    if (key.scan == 0)  // no key behind it, such as pasted text the code page cannot hold
        return {0, {0, 0}};
    return {2, {0, key.scan}};
}

#endif
