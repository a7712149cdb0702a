// The console on Windows: raw keys, and a page that lumo's own terminal draws into the
// console's window, since a console interprets no control sequences unless it has VT
// processing (and many have none). Redirected input and output are read and written as they
// are.
#define WIN32_LEAN_AND_MEAN  // the console, files and memory are all lumo needs
#include <windows.h>

#include <cstdint>

#include "platform/platform.h"
#include "platform/win_keys.h"
#include "terminal/drawing.h"

static HANDLE input, output;             // standard input and output
static ConsoleSize window_size;          // the output console's window, 0x0 for no console,
                                         // as lumo's terminal last took it
static bool input_is_console;            // keys come as console key events, not as bytes
static SMALL_RECT window;                // the window in the console's buffer, as taken over
static WORD attribute;                   // the console's colours when the terminal took over
static char* window_block;               // the memory of the cells below, from the heap
static CHAR_INFO* row_cells;             // the changed rows, as the console takes them
static WCHAR* row_characters;            // one row's characters, in a multi-byte code page
static UINT output_code_page;            // the console's output code page, as taken over
static bool multi_byte;                  // it may take more than one byte for a character
static UINT input_code_page;             // the console's input code page, as taken
static DWORD saved_input, saved_output;  // the console modes as lumo found them
static volatile LONG input_taken;        // the input mode was changed and must be put back
static volatile LONG output_taken;       // the output mode was changed and must be put back

// The console's input records read in one call, and how many of them were taken.
constexpr DWORD RECORDS_MAX = 32;
static INPUT_RECORD records[RECORDS_MAX];
static DWORD records_read, records_taken;

// The console's input brought something that may mean the window moved or changed size (any
// event that is no key): the window is looked at before each key is handed on, until one is
// handed on with the window found as lumo has it, or the watch below ends so. The console
// tells of no change of the window's own size, and a program resizing it takes several steps,
// after the buffer's event too. A window of another size found before a key is taken as a
// resize: the key waits, and the page is asked for first. The look comes before the key, not
// before its output, for the key loop writes nothing for a key while the window is too small
// for the page. A key alone costs no look.
static bool window_in_doubt;

// The last step of a resize may come with no event and no key after it, so from the same
// events on lumo also watches the window while it waits for input: the wait ends after
// WATCH_MS, the window is looked at, and one of another size is taken as a resize. The watch
// ends after WATCH_LOOKS looks in a row, each after a wait with no input, with the window
// at the size lumo has; any event that is no key, and each resize found, starts it again.
// 50 ms puts the page for the window's last size up within a twentieth of a second of the
// resize's end, which the eye takes as at once, for one call a look; 40 looks are 2 seconds
// of quiet, far more than the steps of a resize take (a program makes them within
// milliseconds, a script's commands within a fraction of a second, on a loaded machine
// too), and then lumo waits for input as before, with no bound and no call between keys.
constexpr DWORD WATCH_MS = 50;
constexpr unsigned WATCH_LOOKS = 40;
static unsigned watch_looks_left;  // 0 when the window is not watched

// The codes of the last key event that the key loop has not had yet.
static KeyCodes pending;
static int pending_next;
static unsigned pending_repeats;  // a held key reports how often it repeated in one event
static KeyState key_state;        // what the translation keeps between key events

// Keys as typed: no line input, no echo, and no processing, so Ctrl-C arrives as the code 3.
// Terminal input is switched off too, for cursor keys would come as sequences, not scan codes.
// A change of the buffer's size comes as an event, for the page to be drawn again, and so does
// the mouse, whose wheel scrolls the window with no other sign (a console that keeps the mouse
// for selecting text keeps it still). The input code page, which the keys' characters are
// converted to, is learned once, here.
static void take_input()
{
    if (!GetConsoleMode(input, &saved_input))
        return;
    input_is_console = true;
    input_code_page = GetConsoleCP();
    DWORD raw =
        saved_input & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                          ENABLE_PROCESSED_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT);
    raw |= ENABLE_WINDOW_INPUT | ENABLE_MOUSE_INPUT;
    if (SetConsoleMode(input, raw))
        input_taken = 1;
}

// The messages before the page are plain text, ended by CR LF, which the console itself
// writes and scrolls: CR and LF must act as controls, not show as glyphs.
static void take_output()
{
    if (!GetConsoleMode(output, &saved_output))
        return;
    drawing_allow();
    if (SetConsoleMode(output, saved_output | ENABLE_PROCESSED_OUTPUT))
        output_taken = 1;
}

// Safe from the thread that Windows runs the control handler on: each mode is put back once.
void console_end()
{
    if (InterlockedExchange(&input_taken, 0))
        SetConsoleMode(input, saved_input);
    if (InterlockedExchange(&output_taken, 0))
        SetConsoleMode(output, saved_output);
}

// The key event of Ctrl-C, as a keyboard gives it.
static INPUT_RECORD ctrl_c_key()
{
    INPUT_RECORD record = {};
    record.EventType = KEY_EVENT;
    KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    key.bKeyDown = TRUE;
    key.wRepeatCount = 1;
    key.wVirtualKeyCode = 'C';
    key.wVirtualScanCode = 0x2E;
    key.uChar.UnicodeChar = 3;
    key.dwControlKeyState = LEFT_CTRL_PRESSED;
    return record;
}

// A Ctrl-C that comes as the console's signal rather than as a key (wine's console on a
// terminal sends one whatever the input mode) becomes the key, put into the console's input
// for the key loop: lumo then shows "<03>" and ends with status 0, as for the key. Ctrl-Break,
// the console window closed, logoff or shutdown, and a Ctrl-C before lumo has taken the keys:
// the console is put back, and Windows' own handling then ends the process.
static BOOL WINAPI on_control(DWORD event)
{
    DWORD written = 0;
    INPUT_RECORD key = ctrl_c_key();
    if (event == CTRL_C_EVENT && input_taken && WriteConsoleInputW(input, &key, 1, &written) &&
        written == 1)
        return TRUE;
    console_end();
    return FALSE;
}

// The size of the window onto the output console's buffer; 0x0 when the output is no console.
static ConsoleSize output_window_size()
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(output, &info))
        return {0, 0};
    return {static_cast<unsigned short>(info.srWindow.Bottom - info.srWindow.Top + 1),
            static_cast<unsigned short>(info.srWindow.Right - info.srWindow.Left + 1)};
}

// The control handler comes first, so that the console is put back however lumo ends.
void console_start()
{
    SetConsoleCtrlHandler(on_control, TRUE);
    input = GetStdHandle(STD_INPUT_HANDLE);
    output = GetStdHandle(STD_OUTPUT_HANDLE);
    window_size = output_window_size();
}

// The window's size as console_start found it, or as lumo's terminal last took it: after a
// KEY_REDRAW, the window the page is to be drawn in.
ConsoleSize console_size()
{
    return window_size;
}

// The console's modes for the run; one too small for the page is never taken.
void console_take()
{
    take_input();
    take_output();
}

// Nothing to change: the console's keys are raw from the start, and Ctrl-Break ends lumo at
// any time.
void console_keys() {}

// The bytes as they are. A write that takes less than asked is followed by the rest.
void console_bytes(const char* bytes, unsigned n)
{
    while (n > 0) {
        DWORD done = 0;
        if (!WriteFile(output, bytes, n, &done, nullptr) || done == 0)
            return;
        bytes += done;
        n -= done;
    }
}

// The console's output code page, and whether it takes more than one byte for a character.
static void learn_code_page()
{
    output_code_page = GetConsoleOutputCP();
    CPINFO about;
    multi_byte = GetCPInfo(output_code_page, &about) && about.MaxCharSize > 1;
}

// lumo's terminal takes the console's window as it is now, blank, in the console's colours;
// false when the console cannot say what its window is or there is no room for the cells (a
// window taken before then stays as it was).
static bool take_window()
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(output, &info))
        return false;
    auto rows = static_cast<short>(info.srWindow.Bottom - info.srWindow.Top + 1);
    auto columns = static_cast<short>(info.srWindow.Right - info.srWindow.Left + 1);
    if (rows <= 0 || columns <= 0)
        return false;
    unsigned count = static_cast<unsigned>(rows) * static_cast<unsigned>(columns);
    // One block: the console's cells first, as the heap aligns them, then a row's characters,
    // then the terminal's cells.
    unsigned characters = static_cast<unsigned>(columns) * sizeof(WCHAR);
    char* block = memory_alloc(count * sizeof(CHAR_INFO) + characters + count);
    if (!block)
        return false;
    if (window_block)
        HeapFree(GetProcessHeap(), 0, window_block);
    window_block = block;
    window = info.srWindow;
    window_size = {static_cast<unsigned short>(rows), static_cast<unsigned short>(columns)};
    attribute = info.wAttributes;
    row_cells = reinterpret_cast<CHAR_INFO*>(block);
    row_characters = reinterpret_cast<WCHAR*>(block + count * sizeof(CHAR_INFO));
    learn_code_page();
    terminal_start(block + count * sizeof(CHAR_INFO) + characters, count, rows, columns);
    return true;
}

// A row's cells from the terminal's bytes. In a code page of one byte a character each byte
// is a cell, as the console shows it when the bytes are written to it. In a multi-byte code
// page (UTF-8, Shift-JIS...) the row's bytes are decoded as the console decodes them, a
// character a cell; a row that holds fewer characters than bytes leaves its last cells blank,
// as a UTF-8 terminal shows that row. The page and the cursor stay a byte a column.
static void fill_row(const char* from, short columns, CHAR_INFO* to)
{
    int shown = columns;
    if (multi_byte)
        shown = MultiByteToWideChar(output_code_page, 0, from, columns, row_characters, columns);
    for (short c = 0; c < columns; c++, to++) {
        if (!multi_byte)
            to->Char.UnicodeChar = static_cast<unsigned char>(from[c]);  // the upper byte clear
        else
            to->Char.UnicodeChar = c < shown ? row_characters[c] : L' ';
        to->Attributes = attribute;
    }
}

// Copies the terminal's rows first to last into the window with one console call: their
// bytes as they are in a code page of one byte a character, their characters in the others.
static void show_rows(short first, short last)
{
    short columns = static_cast<short>(window.Right - window.Left + 1);
    CHAR_INFO* to = row_cells;
    for (short r = first; r <= last; r++, to += columns)
        fill_row(terminal_row(r), columns, to);
    COORD size = {columns, static_cast<short>(last - first + 1)};
    SMALL_RECT area = {window.Left, static_cast<short>(window.Top + first), window.Right,
                       static_cast<short>(window.Top + last)};
    if (multi_byte)
        WriteConsoleOutputW(output, row_cells, size, {0, 0}, &area);
    else
        WriteConsoleOutputA(output, row_cells, size, {0, 0}, &area);
}

// What a look at the console's window finds, beside the window lumo's terminal has.
enum class WindowFound { SAME, MOVED, RESIZED, UNKNOWN };

// Looks at the console's window: where it stands in the buffer and its size.
static WindowFound look_at_window()
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(output, &info))
        return WindowFound::UNKNOWN;
    const SMALL_RECT& now = info.srWindow;
    if (now.Bottom - now.Top != window.Bottom - window.Top ||
        now.Right - now.Left != window.Right - window.Left)
        return WindowFound::RESIZED;
    if (now.Top != window.Top || now.Left != window.Left)
        return WindowFound::MOVED;
    return WindowFound::SAME;
}

// Puts a window that the user moved in the buffer (the mouse wheel, the scroll bar) back on
// lumo's page. lumo puts it back rather than drawing where the window now is: the page keeps
// its rows of the buffer, and the text above it (the user's earlier commands and their output)
// stays as it was. A window of another size is never put back: it is being resized.
static void put_window_back()
{
    SetConsoleWindowInfo(output, TRUE, &window);
}

// Before a key is handed on while the window is in doubt: a moved window is put back, and the
// doubt ends; one of another size is taken as a resize (true), for the page that the key loop
// is then asked for, and the doubt stays and the watch starts again, for the resize may still
// be under way.
static bool window_resized()
{
    WindowFound found = look_at_window();
    if (found == WindowFound::RESIZED && take_window()) {
        watch_looks_left = WATCH_LOOKS;
        return true;
    }
    if (found == WindowFound::MOVED)
        put_window_back();
    window_in_doubt = false;
    return false;
}

// lumo's terminal takes the window over at the first sequence.
bool console_cells()
{
    return take_window();
}

// The rows of the box, whole.
void console_copy(const TerminalChanges& box)
{
    show_rows(box.first_row, box.last_row);
}

// At the window's place in the console's buffer.
void console_cursor(short row, short column)
{
    SetConsoleCursorPosition(
        output, {static_cast<short>(window.Left + column), static_cast<short>(window.Top + row)});
}

// On a console, the plain text before the first sequence is written as it is, and lumo's
// terminal draws everything from that sequence on; redirected output gets the bytes as they
// are. Without room for the terminal the console gets the bytes too.
void console_write(const char* bytes, unsigned n)
{
    drawing_write(bytes, n);
}

// The event's character in the console's input code page, converted without best fit: a
// character that the code page cannot hold is "?", never a letter like it or a control code.
static void character_of(WCHAR typed, KeyEvent& key)
{
    key.length = 0;
    if (typed == 0)
        return;
    UINT code_page = input_code_page;
    // UTF-8 and some others refuse the flag; each of them holds every character anyway.
    DWORD flags = code_page == CP_UTF8 || code_page == CP_UTF7 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL defaulted = FALSE;
    int length = WideCharToMultiByte(code_page, flags, &typed, 1,
                                     reinterpret_cast<char*>(key.character), sizeof key.character,
                                     flags ? "?" : nullptr, flags ? &defaulted : nullptr);
    if (length <= 0 || defaulted) {
        key.character[0] = '?';
        length = 1;
    }
    key.length = static_cast<unsigned char>(length);
}

// The console's key event reduced to what the translation needs.
static KeyEvent key_event(const KEY_EVENT_RECORD& record)
{
    DWORD state = record.dwControlKeyState;
    KeyEvent key = {};
    key.down = record.bKeyDown != FALSE;
    key.virtual_key = record.wVirtualKeyCode;
    key.scan = static_cast<unsigned char>(record.wVirtualScanCode);
    key.enhanced = (state & ENHANCED_KEY) != 0;
    key.shift = (state & SHIFT_PRESSED) != 0;
    key.ctrl = (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
    key.alt = (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
    key.num_lock = (state & NUMLOCK_ON) != 0;
    character_of(record.uChar.UnicodeChar, key);
    return key;
}

// What the console's input brought: a record read, a key event that gives codes, a new window
// that lumo's terminal has taken, or a failed read.
enum class ConsoleInput { RECORD, KEY, NEW_WINDOW, FAILED };

// Waits for console input while the window is watched, looking at the window after each wait
// that timed out, until there is input to read or the watch is over: true when a window of
// another size was found and lumo's terminal took it, the watch then started again. When the
// watch ends with the window where lumo has it, so does the doubt, and the next key costs no
// look. A window moved in the buffer is left where the user put it, to be put back at the
// next key. An input handle that cannot be waited on ends the watch.
static bool watch_window()
{
    while (watch_looks_left > 0) {
        DWORD waited = WaitForSingleObject(input, WATCH_MS);
        if (waited != WAIT_TIMEOUT) {
            if (waited != WAIT_OBJECT_0)
                watch_looks_left = 0;
            return false;
        }
        WindowFound found = look_at_window();
        if (found == WindowFound::RESIZED && take_window()) {
            window_in_doubt = true;
            watch_looks_left = WATCH_LOOKS;
            return true;
        }
        if (--watch_looks_left == 0)
            window_in_doubt = found != WindowFound::SAME;
    }
    return false;
}

// The next console input record: the next of those read together, or the first of the next
// read, which waits for one, watching the window meanwhile if it is watched (NEW_WINDOW when
// it found a new one); FAILED when the console fails. One read takes all that are there, a
// key's going down and up, the Ctrl before it and keys typed ahead.
static ConsoleInput next_record(INPUT_RECORD& record)
{
    if (records_taken == records_read) {
        if (watch_window())
            return ConsoleInput::NEW_WINDOW;
        records_taken = records_read = 0;
        if (!ReadConsoleInputW(input, records, RECORDS_MAX, &records_read) || records_read == 0)
            return ConsoleInput::FAILED;
    }
    record = records[records_taken++];
    return ConsoleInput::RECORD;
}

// A console input record that is no key leaves the window in doubt: a change of the buffer's
// size, which may have changed the window and may be one step of a resize; the mouse, whose
// wheel may be scrolling the window (put back only at the next key, so that the user may read
// what lies above the page meanwhile); the focus or the menu, which come when the user has been
// at the window. Each also starts the watch. A change of the buffer's size also makes lumo's
// terminal take the window anew, once for the changes that came together: true when it did.
static bool window_changed(const INPUT_RECORD& record)
{
    if (!drawing_on())
        return false;
    window_in_doubt = true;
    watch_looks_left = WATCH_LOOKS;
    if (record.EventType != WINDOW_BUFFER_SIZE_EVENT)
        return false;
    while (records_taken < records_read &&
           records[records_taken].EventType == WINDOW_BUFFER_SIZE_EVENT)
        records_taken++;
    return take_window();
}

// Waits for the next console key event that gives codes, or for a new window.
static ConsoleInput next_input()
{
    for (;;) {
        INPUT_RECORD record;
        ConsoleInput next = next_record(record);
        if (next != ConsoleInput::RECORD)
            return next;
        if (record.EventType != KEY_EVENT) {
            if (window_changed(record))
                return ConsoleInput::NEW_WINDOW;
            continue;
        }
        KeyCodes codes = key_codes(key_event(record.Event.KeyEvent), key_state);
        if (codes.count == 0)
            continue;  // what is left of the last key event stays as it is
        pending = codes;
        pending_next = 0;
        pending_repeats = record.Event.KeyEvent.wRepeatCount;
        return ConsoleInput::KEY;
    }
}

// One code from the console's keys: what is left of the last key event, or the next one's;
// KEY_REDRAW when the window changed first, the code then kept for the next call.
static short console_key()
{
    if (pending_next == pending.count) {
        if (pending_repeats > 1) {
            pending_repeats--;
            pending_next = 0;
        } else {
            ConsoleInput next = next_input();
            if (next == ConsoleInput::FAILED)
                process_exit(1);  // a console's keys have no end: this read failed
            if (next == ConsoleInput::NEW_WINDOW)
                return KEY_REDRAW;
        }
    }
    if (window_in_doubt && window_resized())
        return KEY_REDRAW;
    return pending.code[pending_next++];
}

// One byte of redirected input as it is; KEYS_ENDED at its end, where a pipe's writer has gone
// too. Any other failed read (no input handle at all, say) ends lumo with status 1.
static short input_byte()
{
    unsigned char code;
    DWORD got = 0;
    if (!ReadFile(input, &code, 1, &got, nullptr)) {
        if (GetLastError() == ERROR_BROKEN_PIPE)
            return KEYS_ENDED;
        process_exit(1);
    }
    if (got == 0)
        return KEYS_ENDED;
    return code;
}

// The console draws the bytes 0x80..0x9F as letters of its code page, never as controls.
Charset console_charset()
{
    return Charset::code_page;
}

// Console keys are translated to the codes DOS gives; redirected input comes byte by byte.
short read_key()
{
    return input_is_console ? console_key() : input_byte();
}

// Windows keeps handles within 32 bits, so that 32- and 64-bit programs can share them; the
// core's file number can therefore hold one.
static int file_number(HANDLE file)
{
    return static_cast<int>(reinterpret_cast<std::intptr_t>(file));
}

// The handle behind a file number that file_open gave.
static HANDLE file_handle(int file)
{
    // NOLINTNEXTLINE(performance-no-int-to-ptr): a handle is a number Windows gave, no address
    return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(file));
}

// In binary. A folder does not open: it needs backup semantics, which lumo does not ask for.
// Others may go on writing or deleting the file: lumo reads it once.
int file_open(const char* name)
{
    HANDLE file =
        CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    return file == INVALID_HANDLE_VALUE ? -1 : file_number(file);
}

// A pipe whose writer has gone reads as the file's end.
int file_read(int file, char* bytes, unsigned n)
{
    DWORD got = 0;
    if (!ReadFile(file_handle(file), bytes, n, &got, nullptr))
        return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
    return static_cast<int>(got);
}

void file_close(int file)
{
    CloseHandle(file_handle(file));
}

// From the process's heap.
char* memory_alloc(unsigned size)
{
    return static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, size));
}

void process_exit(int status)
{
    console_end();
    ExitProcess(static_cast<UINT>(status));
}
