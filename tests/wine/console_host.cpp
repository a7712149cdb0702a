// console_host: runs lumo.exe in a console of its own under wine, types keys into it as a
// keyboard gives them, and prints what the console's window then shows, in the format of the
// screen model's pictures: each row without its trailing blanks, then "cursor COLUMN ROW",
// counted from the window's top-left cell.
//
//   console_host [--size COLUMNSxROWS] [--held] [--paced] [--env NAME=VALUE]
//                [--resize [steps:|buffer:]COLUMNSxROWS [--keys COUNT]]... [--events]
//                [--output FILE] [--keyboard] [--code-page NUMBER] [--scroll KEYS,ROWS]
//                [--until PICTURE] KEYS PROGRAM [ARGUMENT...]
//   console_host [--size COLUMNSxROWS] [--code-page NUMBER] --written TEXT
//
// --size gives the window (80x25 by default) in a buffer 100 rows taller; --held fills the
// window with text before the program starts, so that it stands below the buffer's top.
// KEYS is a file of key codes, one byte each, typed once the program has taken the console's
// input: all at once, as typed ahead, or with --paced each key once the program has read the
// one before. --env sets a variable for the program alone (the benchmarks' trace). Each
// --resize gives the window a new size once the program has done with what came before: as a
// user's resize, or with "steps:" or "buffer:" as a program makes it (see resize_as_program).
// --keys after a --resize keeps COUNT of the keys for it, typed at once after the resize is
// made, before the host waits for the program; the keys kept for no resize come first.
// --until puts nothing into the console's input after the last resize, not even the host's
// sign below: the host waits, to its deadline, until the window shows the picture in the file
// PICTURE (or the program has ended), and then takes the picture.
// With --events, KEYS holds the console's key events themselves, one a line, as Windows gives
// them: "down" or "up", then in hexadecimal the virtual key, the scan code, the shift keys'
// state and the character (UTF-16), and a repeat count; anything after "=" is a comment.
// --output gives the program FILE for its standard output in place of the console.
// --keyboard leaves the typing to the X server's keyboard (the reference test's xdotool): the
// host types nothing and waits for the program's end. --code-page sets the console's input and
// output code page. --scroll moves the window ROWS rows up the buffer (down when negative), as
// a user's mouse wheel does (with the mouse event wine's console gives for it), once the
// program has done with the first KEYS keys, and then types the rest. With --written the host
// runs no program: it writes the text's first lines, each cut to the window's width, to the
// window's rows with WriteConsoleA, puts the cursor at the top-left cell, and prints the
// picture: the console's own showing of those bytes.
// A picture's characters are written in the console's output code page.
//
// The host knows the program is done with the keys by an event of its own: after them it puts
// Shift's release, which gives no key, into the console's input and waits until the program has
// read it. A program reads the next input only when it has done with all it read before, so the
// window then shows all the keys did. The picture is taken then, or when the program has ended. The
// exit status is the program's, or WAITING when it was still waiting for keys (the host then ends
// it), or FAILED when the host could not run it, the window moved in the buffer while the program
// ran (the console moves it to show a cursor placed outside it), or the program ended and left the
// console's modes changed.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int WAITING = 10, FAILED = 11;
constexpr DWORD POLL_MS = 20;
constexpr DWORD DEADLINE_MS = 30000;  // for the program to take the console, and to finish
constexpr DWORD KEYBOARD_DEADLINE_MS = 300000;  // for a program typed into from outside
constexpr SHORT SCROLLBACK = 100;               // rows of the buffer above and below the window

// The host's standard output and error as it was started, before it has a console.
HANDLE report, errors;

// Says what went wrong and ends the host.
[[noreturn]] void fail(const std::string& why)
{
    std::string line = "console_host: " + why + " (error " + std::to_string(GetLastError()) + ")\n";
    DWORD done;
    WriteFile(errors, line.data(), static_cast<DWORD>(line.size()), &done, nullptr);
    ExitProcess(FAILED);
}

// One key of a US keyboard: the characters it gives without and with Shift, its PC scan code
// and its virtual key.
struct KeyCap {
    char plain, shifted;
    WORD scan, virtual_key;
};

// The keys that give characters, row by row from the digits down.
std::vector<KeyCap> keyboard()
{
    struct Row {
        const char *plain, *shifted;
        WORD first_scan;
    };
    const Row rows[] = {{"1234567890-=", "!@#$%^&*()_+", 0x02},
                        {"qwertyuiop[]", "QWERTYUIOP{}", 0x10},
                        {"asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E},
                        {"\\zxcvbnm,./", "|ZXCVBNM<>?", 0x2B},
                        {" ", " ", 0x39}};
    const std::string punctuation = "-=[];'`\\,./";
    const WORD punctuation_keys[] = {VK_OEM_MINUS, VK_OEM_PLUS,   VK_OEM_4, VK_OEM_6,
                                     VK_OEM_1,     VK_OEM_7,      VK_OEM_3, VK_OEM_5,
                                     VK_OEM_COMMA, VK_OEM_PERIOD, VK_OEM_2};
    std::vector<KeyCap> caps;
    for (const Row& row : rows) {
        for (size_t i = 0; row.plain[i]; i++) {
            char plain = row.plain[i];
            WORD key = plain == ' ' ? WORD{VK_SPACE}
                       : punctuation.find(plain) != std::string::npos
                           ? punctuation_keys[punctuation.find(plain)]
                       : plain >= 'a' ? WORD(plain - 'a' + 'A')
                                      : WORD(plain);
            caps.push_back({plain, row.shifted[i], static_cast<WORD>(row.first_scan + i), key});
        }
    }
    return caps;
}

// A key going down or up, with the shift keys held as the state says.
INPUT_RECORD key_event(bool down, WORD virtual_key, WORD scan, char character, DWORD state)
{
    INPUT_RECORD record = {};
    record.EventType = KEY_EVENT;
    KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    key.bKeyDown = down;
    key.wRepeatCount = 1;
    key.wVirtualKeyCode = virtual_key;
    key.wVirtualScanCode = scan;
    key.uChar.UnicodeChar = static_cast<unsigned char>(character);
    key.dwControlKeyState = state;
    return record;
}

// The events a keyboard gives for the code: Ctrl or Shift pressed first where it needs one,
// the key down and up, the shift let go.
void type_code(unsigned char code, const std::vector<KeyCap>& caps,
               std::vector<INPUT_RECORD>& events)
{
    WORD key = 0, scan = 0;
    DWORD state = 0;
    if (code == 0x1B || code == '\t' || code == '\r' || code == '\b') {
        key = code == 0x1B ? VK_ESCAPE : code == '\t' ? VK_TAB : code == '\r' ? VK_RETURN : VK_BACK;
        scan = code == 0x1B ? 0x01 : code == '\t' ? 0x0F : code == '\r' ? 0x1C : 0x0E;
    } else if (code >= 1 && code <= 26) {
        for (const KeyCap& cap : caps)
            if (cap.plain == 'a' + code - 1)
                key = cap.virtual_key, scan = cap.scan;
        state = LEFT_CTRL_PRESSED;
    } else {
        for (const KeyCap& cap : caps) {
            if (cap.plain == static_cast<char>(code) || cap.shifted == static_cast<char>(code)) {
                key = cap.virtual_key, scan = cap.scan;
                state = cap.plain == static_cast<char>(code) ? 0 : SHIFT_PRESSED;
                break;
            }
        }
    }
    if (scan == 0)
        fail("no key types the code " + std::to_string(code));
    WORD shift_key = state == LEFT_CTRL_PRESSED ? VK_CONTROL : VK_SHIFT;
    WORD shift_scan = state == LEFT_CTRL_PRESSED ? 0x1D : 0x2A;
    if (state)
        events.push_back(key_event(true, shift_key, shift_scan, 0, state));
    events.push_back(key_event(true, key, scan, static_cast<char>(code), state));
    events.push_back(key_event(false, key, scan, static_cast<char>(code), state));
    if (state)
        events.push_back(key_event(false, shift_key, shift_scan, 0, 0));
}

// The whole file's bytes.
std::string contents(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        fail(std::string("cannot read ") + path);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// A console opened by name, so that it is the new console's whatever the standard handles are.
HANDLE open_console(const char* name)
{
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    HANDLE handle =
        CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inherited, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        fail(std::string("cannot open ") + name);
    return handle;
}

// A new file that a program started by the host can write to.
HANDLE create_file(const std::string& path)
{
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited,
                                CREATE_ALWAYS, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        fail("cannot make " + path);
    return handle;
}

// The window made columns by rows at the buffer's top, in a buffer as wide and taller.
void size_console(HANDLE out, SHORT columns, SHORT rows)
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(out, &info))
        fail("the console has no screen buffer: is there an X display?");
    // The window first shrinks to fit both buffers, the old and the new.
    auto width = static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1);
    auto height = static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1);
    SMALL_RECT small = {0, 0, static_cast<SHORT>((width < columns ? width : columns) - 1),
                        static_cast<SHORT>((height < rows ? height : rows) - 1)};
    SMALL_RECT whole = {0, 0, static_cast<SHORT>(columns - 1), static_cast<SHORT>(rows - 1)};
    if (!SetConsoleWindowInfo(out, TRUE, &small) ||
        !SetConsoleScreenBufferSize(out, {columns, static_cast<SHORT>(rows + SCROLLBACK)}) ||
        !SetConsoleWindowInfo(out, TRUE, &whole))
        fail("cannot size the console to " + std::to_string(columns) + "x" + std::to_string(rows));
}

// Lines of text written as a program would, more than the window holds, so that the window
// has moved down the buffer and every cell of it holds a letter.
void write_held_text(HANDLE out, SHORT columns, SHORT rows)
{
    std::string text;
    for (int line = 0; line < rows + SCROLLBACK / 2; line++) {
        std::string row = "held " + std::to_string(line) + " ";
        while (row.size() < static_cast<size_t>(columns - 1))
            row += static_cast<char>('a' + (line + row.size()) % 26);
        text += row + "\r\n";
    }
    DWORD done;
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!WriteConsoleA(out, text.data(), static_cast<DWORD>(text.size()), &done, nullptr) ||
        !GetConsoleScreenBufferInfo(out, &info) || info.srWindow.Top == 0)
        fail("the held text did not move the window down the buffer");
}

// The command line of the program and its arguments, each in quotes.
std::string command_line(int argc, char** argv, int first)
{
    std::string line;
    for (int i = first; i < argc; i++) {
        std::string argument = argv[i];
        if (argument.find('"') != std::string::npos)
            fail("an argument holds a quote");
        line += (line.empty() ? "\"" : " \"") + argument + "\"";
    }
    return line;
}

// Starts the program on the console's input and output; CreateProcess may write into its copy
// of the command line.
PROCESS_INFORMATION start(const std::string& line, HANDLE in, HANDLE out)
{
    std::string writable = line;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = out;
    PROCESS_INFORMATION process;
    if (!CreateProcessA(nullptr, writable.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &process))
        fail("cannot start " + line);
    return process;
}

// True once the process has ended.
bool ended(HANDLE process)
{
    return WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
}

// Waits until the program has taken the console's input (line input switched off), so that
// no key arrives while Ctrl-C would still be a signal; false when it ended first.
bool wait_for_raw_input(HANDLE in, HANDLE process)
{
    for (DWORD waited = 0; waited < DEADLINE_MS; waited += POLL_MS) {
        DWORD mode;
        if (GetConsoleMode(in, &mode) && !(mode & ENABLE_LINE_INPUT))
            return true;
        if (ended(process))
            return false;
        Sleep(POLL_MS);
    }
    fail("the program never took the console's input");
}

// What the window shows: its rows without trailing blanks, then the cursor within it.
std::string picture(HANDLE out)
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(out, &info))
        fail("cannot read the console");
    const SMALL_RECT& window = info.srWindow;
    int width = window.Right - window.Left + 1;
    auto columns = static_cast<DWORD>(width);
    std::string shown;
    for (SHORT row = window.Top; row <= window.Bottom; row++) {
        std::wstring cells(columns, L' ');
        DWORD got = 0;
        if (!ReadConsoleOutputCharacterW(out, cells.data(), columns, {window.Left, row}, &got))
            fail("cannot read a row of the console");
        cells.resize(got);
        cells.erase(cells.find_last_not_of(L' ') + 1);
        std::string bytes(cells.size() * 4, ' ');
        int length = WideCharToMultiByte(GetConsoleOutputCP(), 0, cells.data(),
                                         static_cast<int>(cells.size()), bytes.data(),
                                         static_cast<int>(bytes.size()), nullptr, nullptr);
        shown += bytes.substr(0, static_cast<size_t>(length > 0 ? length : 0)) + "\n";
    }
    return shown + "cursor " + std::to_string(info.dwCursorPosition.X - window.Left) + " " +
           std::to_string(info.dwCursorPosition.Y - window.Top) + "\n";
}

// Writes the text's first lines, each cut to the window's width, to the window's rows with
// WriteConsoleA, each at its row's first cell, and puts the cursor at the top-left cell.
void write_rows(HANDLE out, const std::string& text)
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(out, &info))
        fail("cannot read the console");
    const SMALL_RECT& window = info.srWindow;
    size_t columns = static_cast<size_t>(window.Right) - static_cast<size_t>(window.Left) + 1;
    std::istringstream lines(text);
    std::string line;
    for (SHORT row = window.Top; row <= window.Bottom && std::getline(lines, line); row++) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() > columns)
            line.resize(columns);
        DWORD done = 0;
        if (!SetConsoleCursorPosition(out, {window.Left, row}) ||
            !WriteConsoleA(out, line.data(), static_cast<DWORD>(line.size()), &done, nullptr))
            fail("cannot write a row");
    }
    SetConsoleCursorPosition(out, {window.Left, window.Top});
}

// Moves the window by that many rows up the buffer (down when negative), as a user's mouse
// wheel does.
void scroll_window(HANDLE out, SHORT rows)
{
    SMALL_RECT by = {0, static_cast<SHORT>(-rows), 0, static_cast<SHORT>(-rows)};
    if (!SetConsoleWindowInfo(out, FALSE, &by))
        fail("cannot scroll the window by " + std::to_string(rows) + " rows");
}

// The event that wine's console gives a program that takes mouse input when the wheel turns
// up (or down, for rows below 0) over the window, besides scrolling it: a notch, at a cell.
INPUT_RECORD wheel_turned(SHORT rows)
{
    constexpr DWORD NOTCH = 120;  // WHEEL_DELTA
    INPUT_RECORD record = {};
    record.EventType = MOUSE_EVENT;
    record.Event.MouseEvent.dwMousePosition = {10, 10};
    record.Event.MouseEvent.dwButtonState = (rows > 0 ? NOTCH : 0x10000 - NOTCH) << 16;
    record.Event.MouseEvent.dwEventFlags = MOUSE_WHEELED;
    return record;
}

// Waits until the program has read every event in the console's input, or has ended; true
// when it ended. A program that neither reads nor ends by the deadline fails the host.
bool wait_until_read(HANDLE in, HANDLE process)
{
    ULONGLONG deadline = GetTickCount64() + DEADLINE_MS;
    for (;;) {
        DWORD unread = 1;
        if (!GetNumberOfConsoleInputEvents(in, &unread))
            fail("cannot count the console's input events");
        if (unread == 0)
            return false;
        if (WaitForSingleObject(process, POLL_MS) == WAIT_OBJECT_0)
            return true;
        if (GetTickCount64() > deadline)
            fail("the program stopped reading keys");
    }
}

void write_events(HANDLE in, const std::vector<INPUT_RECORD>& events);

// Waits until the program has done with all its input, or has ended; true when it ended. Its
// sign is a key event that gives nothing, Shift let go, put after the input: the program takes
// it only once it has finished with all it read before, in the read that would wait for the
// next key, and then has nothing to do for it (an event of another kind, such as the focus,
// may have lumo look at its window).
bool wait_until_done(HANDLE in, HANDLE process)
{
    if (wait_until_read(in, process))
        return true;
    write_events(in, {key_event(false, VK_SHIFT, 0x2A, 0, 0)});
    return wait_until_read(in, process);
}

// Waits until the window shows the picture, or the program has ended, or the deadline has
// passed, the window looked at every POLL_MS; true when the program ended.
bool wait_for_picture(HANDLE out, HANDLE process, const std::string& wanted)
{
    ULONGLONG deadline = GetTickCount64() + DEADLINE_MS;
    while (picture(out) != wanted && GetTickCount64() < deadline)
        if (WaitForSingleObject(process, POLL_MS) == WAIT_OBJECT_0)
            return true;
    return ended(process);
}

// How a resize is made: as a user's (see resize), or as a program makes it, in steps.
enum class ResizeOrder { USER, STEPS, BUFFER_FIRST };

// One resize of the window: its new size, how it is made, and the keys typed after it.
struct Resize {
    COORD size;
    ResizeOrder order;
    size_t keys;
};

// How the host was asked to run the program.
struct Options {
    SHORT columns = 80, rows = 25;
    bool held = false;            // the window held text before
    bool paced = false;           // each key typed once the program has read the one before
    std::string environment;      // NAME=VALUE set for the program alone
    std::vector<Resize> resizes;  // the sizes the window is given after the keys
    bool events = false;          // the keys' file holds key events, not key codes
    bool keyboard = false;        // the keys come from the X server's keyboard
    bool written = false;         // no program: the text written with WriteConsoleA
    UINT code_page = 0;           // the console's code page, 0 for wine's own
    size_t scroll_after = 0;      // the keys typed before the window is scrolled
    SHORT scroll_rows = 0;        // by this many rows up the buffer; 0 for none
    std::string output;           // the program's standard output, when not the console
    std::string until;            // the picture waited for after the last resize, if any
    int keys = 0;                 // the argument that names the keys; the program follows it
};

// A size written COLUMNSxROWS, each from 1 to 999.
void size_of(const char* text, SHORT& columns, SHORT& rows)
{
    char* end = nullptr;
    long width = std::strtol(text, &end, 10);
    if (*end != 'x')
        fail(std::string("not a size: ") + text);
    long height = std::strtol(end + 1, &end, 10);
    if (*end != 0 || width < 1 || width > 999 || height < 1 || height > 999)
        fail(std::string("not a size: ") + text);
    columns = static_cast<SHORT>(width);
    rows = static_cast<SHORT>(height);
}

// A resize written COLUMNSxROWS, or "steps:" or "buffer:" and the size for one made as a
// program makes it.
Resize resize_of(const std::string& text)
{
    Resize change = {{0, 0}, ResizeOrder::USER, 0};
    std::string size = text;
    if (text.rfind("steps:", 0) == 0)
        change.order = ResizeOrder::STEPS;
    else if (text.rfind("buffer:", 0) == 0)
        change.order = ResizeOrder::BUFFER_FIRST;
    if (change.order != ResizeOrder::USER)
        size = text.substr(text.find(':') + 1);
    size_of(size.c_str(), change.size.X, change.size.Y);
    return change;
}

// The options, or the usage and the end.
Options options(int argc, char** argv)
{
    const char* usage = "usage: console_host [--size COLUMNSxROWS] [--held] [--paced] "
                        "[--env NAME=VALUE] [--resize [steps:|buffer:]COLUMNSxROWS]... "
                        "[--keys COUNT] [--events] [--output FILE] [--keyboard] "
                        "[--until PICTURE] KEYS PROGRAM [ARGUMENT...]";
    Options chosen;
    int at = 1;
    for (; at < argc && std::string(argv[at]).rfind("--", 0) == 0; at++) {
        std::string option = argv[at];
        if (option == "--held")
            chosen.held = true;
        else if (option == "--paced")
            chosen.paced = true;
        else if (option == "--events")
            chosen.events = true;
        else if (option == "--keyboard")
            chosen.keyboard = true;
        else if (option == "--written")
            chosen.written = true;
        else if (option == "--code-page" && at + 1 < argc)
            chosen.code_page = static_cast<UINT>(std::strtoul(argv[++at], nullptr, 10));
        else if (option == "--keys" && at + 1 < argc && !chosen.resizes.empty())
            chosen.resizes.back().keys = std::strtoul(argv[++at], nullptr, 10);
        else if (option == "--scroll" && at + 1 < argc) {
            char* end = nullptr;
            chosen.scroll_after = std::strtoul(argv[++at], &end, 10);
            if (*end != ',')
                fail(usage);
            chosen.scroll_rows = static_cast<SHORT>(std::strtol(end + 1, nullptr, 10));
        } else if (option == "--until" && at + 1 < argc)
            chosen.until = argv[++at];
        else if (option == "--output" && at + 1 < argc)
            chosen.output = argv[++at];
        else if (option == "--env" && at + 1 < argc)
            chosen.environment = argv[++at];
        else if (option == "--size" && at + 1 < argc)
            size_of(argv[++at], chosen.columns, chosen.rows);
        else if (option == "--resize" && at + 1 < argc)
            chosen.resizes.push_back(resize_of(argv[++at]));
        else
            fail(usage);
    }
    if (argc - at < (chosen.written ? 1 : 2))
        fail(usage);
    chosen.keys = at;
    return chosen;
}

// The events of each key in the file.
std::vector<std::vector<INPUT_RECORD>> keys_of(const char* path)
{
    std::vector<KeyCap> caps = keyboard();
    std::vector<std::vector<INPUT_RECORD>> keys;
    for (char code : contents(path)) {
        keys.emplace_back();
        type_code(static_cast<unsigned char>(code), caps, keys.back());
    }
    return keys;
}

// Takes the keys kept for each resize off the end of the keys, each resize's in turn.
std::vector<std::vector<std::vector<INPUT_RECORD>>>
keys_after_resizes(const Options& chosen, std::vector<std::vector<INPUT_RECORD>>& keys)
{
    size_t kept = 0;
    for (const Resize& change : chosen.resizes)
        kept += change.keys;
    if (kept > keys.size())
        fail("more keys kept for the resizes than there are");
    std::vector<std::vector<std::vector<INPUT_RECORD>>> after;
    auto next = keys.end() - static_cast<std::ptrdiff_t>(kept);
    for (const Resize& change : chosen.resizes) {
        after.emplace_back(next, next + static_cast<std::ptrdiff_t>(change.keys));
        next += static_cast<std::ptrdiff_t>(change.keys);
    }
    keys.resize(keys.size() - kept);
    return after;
}

// The key events written in the file, each one key of its own (see --events).
std::vector<std::vector<INPUT_RECORD>> events_of(const char* path)
{
    std::vector<std::vector<INPUT_RECORD>> keys;
    std::istringstream lines(contents(path));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line.substr(0, line.find('=')));
        std::string direction;
        unsigned virtual_key = 0, scan = 0, state = 0, character = 0, repeats = 1;
        if (!(fields >> direction) || direction[0] == '#')
            continue;
        fields >> std::hex >> virtual_key >> scan >> state >> character;
        if (fields.fail() || (direction != "down" && direction != "up"))
            fail("not a key event: " + line);
        fields >> repeats;
        INPUT_RECORD record = key_event(direction == "down", static_cast<WORD>(virtual_key),
                                        static_cast<WORD>(scan), 0, state);
        record.Event.KeyEvent.uChar.UnicodeChar = static_cast<WCHAR>(character);
        record.Event.KeyEvent.wRepeatCount = static_cast<WORD>(repeats);
        keys.push_back({record});
    }
    return keys;
}

// Puts the events into the console's input.
void write_events(HANDLE in, const std::vector<INPUT_RECORD>& events)
{
    DWORD written = 0;
    if (events.empty())
        return;
    if (!WriteConsoleInputW(in, events.data(), static_cast<DWORD>(events.size()), &written) ||
        written != events.size())
        fail("cannot type the keys");
}

// Types the keys all at once, as typed ahead, or paced: each once the program has read every
// event before it (or has ended).
void type_keys(HANDLE in, HANDLE process, const std::vector<std::vector<INPUT_RECORD>>& keys,
               bool paced)
{
    std::vector<INPUT_RECORD> all;
    for (const std::vector<INPUT_RECORD>& key : keys) {
        if (!paced) {
            all.insert(all.end(), key.begin(), key.end());
            continue;
        }
        write_events(in, key);
        if (wait_until_read(in, process))
            return;
    }
    write_events(in, all);
}

// The whole buffer filled with "#", so that no cell of it shows a page that was not drawn anew.
void fill_buffer(HANDLE out, COORD size)
{
    DWORD filled;
    int cells = size.X * (size.Y + SCROLLBACK);
    FillConsoleOutputCharacterA(out, '#', static_cast<DWORD>(cells), {0, 0}, &filled);
}

// Gives the window a new size, as a user would, and the console's input the event that says
// so. The buffer is then filled with "#": a console that reflows its text on a resize leaves
// no page as it was, and only a page drawn again shows. (wine's console makes an event itself
// when the buffer's size changes, which may come before the window has its new size and the
// filling: this one comes after both.)
void resize(HANDLE in, HANDLE out, COORD size)
{
    size_console(out, size.X, size.Y);
    fill_buffer(out, size);
    INPUT_RECORD record = {};
    record.EventType = WINDOW_BUFFER_SIZE_EVENT;
    record.Event.WindowBufferSizeEvent.dwSize = {size.X, static_cast<SHORT>(size.Y + SCROLLBACK)};
    write_events(in, {record});
}

// Gives the window a new size as a program does, with no event but the one the console makes
// itself when the buffer changes: the window made 1x1, the buffer sized and the window sized
// (STEPS), or the buffer sized before the window (BUFFER_FIRST), the buffer filled after its
// step. Between two steps the host waits until the program has done with what the console told
// it, so that it reads the console's event while the window is as the step left it: the
// moment a program that takes the window on the event alone would take a window that is not
// the last.
void resize_as_program(HANDLE in, HANDLE out, HANDLE process, Resize change)
{
    SHORT columns = change.size.X, rows = change.size.Y;
    SMALL_RECT tiny = {0, 0, 0, 0};
    SMALL_RECT whole = {0, 0, static_cast<SHORT>(columns - 1), static_cast<SHORT>(rows - 1)};
    if (change.order == ResizeOrder::STEPS) {
        if (!SetConsoleWindowInfo(out, TRUE, &tiny))
            fail("cannot make the window 1x1");
        wait_until_done(in, process);
    }
    if (!SetConsoleScreenBufferSize(out, {columns, static_cast<SHORT>(rows + SCROLLBACK)}))
        fail("cannot size the buffer for " + std::to_string(columns) + "x" + std::to_string(rows));
    fill_buffer(out, change.size);
    wait_until_done(in, process);
    if (!SetConsoleWindowInfo(out, TRUE, &whole))
        fail("cannot size the window to " + std::to_string(columns) + "x" + std::to_string(rows));
}

// Where the window stands in the buffer: its top and left cell.
COORD window_origin(HANDLE out)
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(out, &info))
        fail("cannot read the console");
    return {info.srWindow.Left, info.srWindow.Top};
}

// The console's input and output modes.
struct Modes {
    DWORD input = 0, output = 0;
};
Modes modes(HANDLE in, HANDLE out)
{
    Modes now;
    if (!GetConsoleMode(in, &now.input) || !GetConsoleMode(out, &now.output))
        fail("cannot read the console's modes");
    return now;
}

// Prints the window's picture; the program's exit status, or WAITING when it had not ended.
// A program that drew outside the window has made the console move it, and one that ended
// must have given the console's modes back as it found them: else that is a failure.
int finish(HANDLE in, HANDLE out, HANDLE process, COORD origin, Modes found, bool finished)
{
    std::string shown = picture(out);
    DWORD done;
    WriteFile(report, shown.data(), static_cast<DWORD>(shown.size()), &done, nullptr);
    COORD now = window_origin(out);
    if (now.X != origin.X || now.Y != origin.Y)
        fail("the window moved from row " + std::to_string(origin.Y) + " to row " +
             std::to_string(now.Y) + " of the buffer");
    if (!finished) {
        TerminateProcess(process, 0);
        return WAITING;
    }
    Modes left = modes(in, out);
    if (left.input != found.input || left.output != found.output)
        fail("the console's modes were not given back");
    DWORD status = 0;
    GetExitCodeProcess(process, &status);
    return static_cast<int>(status);
}

// Gives the host a console of its own for the scene. Wine makes one by starting its console
// program, which under a heavy load at times fails to come up: AllocConsole then fails with
// error 1 (once in ten CI runs, each with another run beside it). Another try gets one.
void make_console()
{
    constexpr int TRIES = 5;
    for (int tried = 1; !AllocConsole(); tried++) {
        if (tried == TRIES)
            fail("cannot make a console");
        FreeConsole();
    }
}

}  // namespace

int main(int argc, char** argv)
{
    report = GetStdHandle(STD_OUTPUT_HANDLE);
    errors = GetStdHandle(STD_ERROR_HANDLE);
    Options chosen = options(argc, argv);
    std::vector<std::vector<INPUT_RECORD>> keys;
    if (!chosen.written)
        keys = chosen.events ? events_of(argv[chosen.keys]) : keys_of(argv[chosen.keys]);
    std::vector<std::vector<std::vector<INPUT_RECORD>>> resize_keys =
        keys_after_resizes(chosen, keys);

    FreeConsole();
    make_console();
    HANDLE in = open_console("CONIN$"), out = open_console("CONOUT$");
    size_console(out, chosen.columns, chosen.rows);
    if (chosen.code_page != 0 &&
        (!SetConsoleOutputCP(chosen.code_page) || !SetConsoleCP(chosen.code_page)))
        fail("the console has no code page " + std::to_string(chosen.code_page));
    if (chosen.written) {
        write_rows(out, contents(argv[chosen.keys]));
        std::string shown = picture(out);
        DWORD done;
        WriteFile(report, shown.data(), static_cast<DWORD>(shown.size()), &done, nullptr);
        return 0;
    }
    if (chosen.held)
        write_held_text(out, chosen.columns, chosen.rows);
    size_t equals = chosen.environment.find('=');
    if (equals != std::string::npos)
        SetEnvironmentVariableA(chosen.environment.substr(0, equals).c_str(),
                                chosen.environment.substr(equals + 1).c_str());
    Modes found = modes(in, out);
    HANDLE program_output = chosen.output.empty() ? out : create_file(chosen.output);
    PROCESS_INFORMATION process =
        start(command_line(argc, argv, chosen.keys + 1), in, program_output);
    COORD origin = window_origin(out);
    if (chosen.keyboard) {
        bool ended = WaitForSingleObject(process.hProcess, KEYBOARD_DEADLINE_MS) == WAIT_OBJECT_0;
        return finish(in, out, process.hProcess, origin, found, ended);
    }
    bool finished = false;
    if (wait_for_raw_input(in, process.hProcess)) {
        size_t split = chosen.scroll_rows != 0 && chosen.scroll_after < keys.size()
                           ? chosen.scroll_after
                           : keys.size();
        type_keys(in, process.hProcess,
                  {keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(split)}, chosen.paced);
        if (split < keys.size()) {
            finished = wait_until_done(in, process.hProcess);
            if (!finished) {
                scroll_window(out, chosen.scroll_rows);
                write_events(in, {wheel_turned(chosen.scroll_rows)});
            }
            type_keys(in, process.hProcess,
                      {keys.begin() + static_cast<std::ptrdiff_t>(split), keys.end()},
                      chosen.paced);
        }
    }
    finished = finished || wait_until_done(in, process.hProcess);
    for (size_t i = 0; i < chosen.resizes.size() && !finished; i++) {
        if (chosen.resizes[i].order == ResizeOrder::USER)
            resize(in, out, chosen.resizes[i].size);
        else
            resize_as_program(in, out, process.hProcess, chosen.resizes[i]);
        origin = window_origin(out);
        type_keys(in, process.hProcess, resize_keys[i], chosen.paced);
        if (i + 1 == chosen.resizes.size() && !chosen.until.empty())
            finished = wait_for_picture(out, process.hProcess, contents(chosen.until.c_str()));
        else
            finished = wait_until_done(in, process.hProcess);
    }
    return finish(in, out, process.hProcess, origin, found, finished);
}
