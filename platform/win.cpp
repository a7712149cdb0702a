// The console on Windows: raw keys and the console's own interpretation of the control
// sequences, or whatever standard input and output are when they are redirected.
#define WIN32_LEAN_AND_MEAN  // the console, files and memory are all lumo needs
#include <windows.h>

#include <cstdint>

#include "platform/platform.h"
#include "platform/win_keys.h"

static HANDLE input, output;             // standard input and output
static bool input_is_console;            // keys come as console key events, not as bytes
static DWORD saved_input, saved_output;  // the console modes as lumo found them
static volatile LONG input_taken;        // the input mode was changed and must be put back
static volatile LONG output_taken;       // the output mode was changed and must be put back

// The codes of the last key event that the key loop has not had yet.
static KeyCodes pending;
static int pending_next;
static unsigned pending_repeats;  // a held key reports how often it repeated in one event

// Keys as typed: no line input, no echo, and no processing, so Ctrl-C arrives as the code 3.
// Terminal input is switched off too, for cursor keys would come as sequences, not scan codes.
static void take_input()
{
    input = GetStdHandle(STD_INPUT_HANDLE);
    if (!GetConsoleMode(input, &saved_input))
        return;
    input_is_console = true;
    DWORD raw =
        saved_input & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                          ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT |
                                          ENABLE_MOUSE_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT);
    if (SetConsoleMode(input, raw))
        input_taken = 1;
}

// The console interprets the control sequences, and a line feed only moves down: the program
// sends its own carriage returns.
static void take_output()
{
    output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (!GetConsoleMode(output, &saved_output))
        return;
    DWORD terminal = saved_output | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING |
                     DISABLE_NEWLINE_AUTO_RETURN;
    if (SetConsoleMode(output, terminal))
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

// Ctrl-Break, the console window closed, logoff or shutdown: the console is put back, and
// Windows' own handling then ends the process.
static BOOL WINAPI on_control(DWORD)
{
    console_end();
    return FALSE;
}

// The control handler comes first, so that the console is put back however lumo ends.
void console_start()
{
    SetConsoleCtrlHandler(on_control, TRUE);
    take_input();
    take_output();
}

// The console's size is not asked yet: every console counts as large enough.
bool console_too_small()
{
    return false;
}

// Nothing to change: the console's keys are raw from the start, and Ctrl-Break ends lumo at
// any time.
void console_keys() {}

// A write that takes less than asked is followed by the rest.
void console_write(const char* bytes, unsigned n)
{
    while (n > 0) {
        DWORD done = 0;
        if (!WriteFile(output, bytes, n, &done, nullptr) || done == 0)
            return;
        bytes += done;
        n -= done;
    }
}

// The console's key event reduced to what the translation needs.
static KeyEvent key_event(const KEY_EVENT_RECORD& record)
{
    DWORD state = record.dwControlKeyState;
    bool alt = (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
    bool ctrl = (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
    return {record.bKeyDown != FALSE, static_cast<unsigned char>(record.uChar.AsciiChar),
            static_cast<unsigned char>(record.wVirtualScanCode), (state & ENHANCED_KEY) != 0,
            alt && !ctrl};
}

// Waits for the next console key event that gives codes; false when the console fails.
static bool next_key_event()
{
    for (;;) {
        INPUT_RECORD record;
        DWORD got = 0;
        if (!ReadConsoleInputA(input, &record, 1, &got) || got == 0)
            return false;
        if (record.EventType != KEY_EVENT)
            continue;
        pending = key_codes(key_event(record.Event.KeyEvent));
        if (pending.count == 0)
            continue;
        pending_next = 0;
        pending_repeats = record.Event.KeyEvent.wRepeatCount;
        return true;
    }
}

// One code from the console's keys: what is left of the last key event, or the next one's.
static short console_key()
{
    if (pending_next == pending.count) {
        if (pending_repeats > 1) {
            pending_repeats--;
            pending_next = 0;
        } else if (!next_key_event()) {
            process_exit(1);  // a console's keys have no end: this read failed
        }
    }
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
bool console_eight_bit()
{
    return false;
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
