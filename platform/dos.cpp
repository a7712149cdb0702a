// The console on DOS: lumo.com in real mode, every service through interrupt 21h.
// Built with g++ -m16 for a 386: 32-bit operations in 16-bit code, all in one segment.
#include "platform/platform.h"

// The start-up code. DOS enters a .COM program at offset 0x100 with all segment registers
// on the program segment prefix and the stack at the top of the segment. The memory past
// the file is not cleared by DOS, so the zero-initialised data is cleared here; the upper
// half of ESP is cleared for the compiler's 32-bit stack operations.
asm(R"(
    .section .text.start, "ax", @progbits
    .globl _start
_start:
    cld
    movzwl %sp, %esp
    movl $lumo_bss_start, %edi
    movl $lumo_bss_end, %ecx
    subl %edi, %ecx
    xorl %eax, %eax
    rep stosb
    movw %sp, entry_sp
    calll lumo_arguments
    pushl $lumo_argv
    pushl lumo_argc
    calll main
    pushl %eax
    calll lumo_exit
    .text
)");

// The registers an int 21h call takes and gives back.
struct Registers {
    unsigned short ax, bx, cx, dx;
};

// Calls DOS with the registers; false when DOS reports an error (carry set).
static bool dos(Registers& r)
{
    bool failed;
    asm volatile("int $0x21"
                 : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "=@ccc"(failed)
                 :
                 : "memory", "esi", "edi");
    return !failed;
}

// A near pointer: its offset in the one segment.
static unsigned short offset(const void* p)
{
    return static_cast<unsigned short>(reinterpret_cast<unsigned long>(p));
}

constexpr unsigned short STDIN = 0, STDOUT = 1;
constexpr unsigned short IS_DEVICE = 0x80, CONSOLE_INPUT = 0x01, CONSOLE_OUTPUT = 0x02, RAW = 0x20;
constexpr unsigned short DIRECTORY = 0x10;

// The stack pointer DOS gave the program; the text buffer ends below it.
extern "C" unsigned short entry_sp;
unsigned short entry_sp;

// --- The command line ---

// The command tail in the program segment prefix: its length, then the characters.
constexpr unsigned short TAIL_LENGTH = 0x80, TAIL = 0x81;
constexpr int MAX_ARGS = 64;

static char tail[128];  // the tail's words where they stood, the blanks left as NULs
static char program_name[] = "lumo";
extern "C" int lumo_argc;
extern "C" char* lumo_argv[MAX_ARGS + 1];
int lumo_argc;
char* lumo_argv[MAX_ARGS + 1];

// A byte of the program segment prefix, which starts at offset 0 of our segment.
static unsigned char psp_byte(unsigned short at)
{
    unsigned char byte;
    asm volatile("movb (%1), %0" : "=q"(byte) : "r"(static_cast<unsigned long>(at)) : "memory");
    return byte;
}

// Splits the command tail at blanks into lumo_argc and lumo_argv, the program first.
extern "C" void lumo_arguments()
{
    unsigned length = psp_byte(TAIL_LENGTH);
    if (length > sizeof tail - 1)
        length = sizeof tail - 1;
    lumo_argv[lumo_argc++] = program_name;
    bool in_word = false;
    for (unsigned i = 0; i < length; i++) {
        char ch = static_cast<char>(psp_byte(static_cast<unsigned short>(TAIL + i)));
        if (ch == '\r')
            break;
        if (ch == ' ' || ch == '\t') {
            in_word = false;
            continue;
        }
        tail[i] = ch;
        if (!in_word && lumo_argc < MAX_ARGS)
            lumo_argv[lumo_argc++] = &tail[i];
        in_word = true;
    }
}

// --- The console ---

static bool keys_from_console;      // standard input is the keyboard: keys come by function 07h
static bool output_made_raw;        // the console output was put in raw mode and must be put back
static unsigned short output_info;  // the output device's mode as lumo found it
static bool break_turned_off;       // DOS's Ctrl-C checking was on and must be turned on again

// The device information of a handle (IOCTL 4400h): bit 7 set for a device; 0 on an error.
static unsigned short device_info(unsigned short handle)
{
    Registers r = {0x4400, handle, 0, 0};
    if (!dos(r))
        return 0;
    return r.dx;
}

// --- The console's last column ---
// A DOS console moves on to the next row as soon as a byte lands in its 80th column; an
// ANSI terminal waits with the cursor in that column until another printable byte comes.
// On the console device lumo.com gives DOS the terminal's way: the 80th column's byte is
// written through the BIOS without moving the cursor, and the move to the next row is sent
// only when a printable byte follows. So a full row and its newline take one row, and the
// bottom-right cell does not scroll the screen. Redirected output goes out as it is.

constexpr unsigned char LAST_COLUMN = 79, WRAP_PENDING = 80;
constexpr char ESC = 0x1B;

static bool wrap_deferred;  // the output is the console, whose column is followed here
// The console cursor's column, 0..79; WRAP_PENDING once a byte stands in the 80th column
// while the cursor still stands on it.
static unsigned char column;
static unsigned char video_page;  // the active display page, where the BIOS writes
// Where a control sequence stands, kept across writes, since a flush can cut one in two.
static enum : unsigned char { TEXT, AFTER_ESC, PARAMETERS } sequence;
static unsigned char number;   // the parameter being read, 0 where not given
static bool second_parameter;  // a ";" came: number is the second parameter

// Calls the BIOS video services (interrupt 10h) with the registers; some BIOSes change BP.
static void video(Registers& r)
{
    asm volatile("push %%bp\n\tint $0x10\n\tpop %%bp"
                 : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx)
                 :
                 : "memory", "esi", "edi");
}

// Writes n bytes to standard output as they are (function 40h); a failed or short write ends it.
static void write_bytes(const char* bytes, unsigned n)
{
    while (n > 0) {
        unsigned short part = n > 0x8000 ? 0x8000 : static_cast<unsigned short>(n);
        Registers r = {0x4000, STDOUT, part, offset(bytes)};
        if (!dos(r) || r.ax == 0)
            return;
        bytes += r.ax;
        n -= r.ax;
    }
}

// The end of a control sequence: CUP sets the column (its second parameter), CUF and CUB
// move it; the others (erasing, moving up and down) leave it.
static void follow_sequence_end(char final)
{
    unsigned char count = number ? number : 1;
    if (final == 'H')
        column = static_cast<unsigned char>(second_parameter && number ? number - 1 : 0);
    else if (final == 'C')
        column =
            static_cast<unsigned char>(column + count > LAST_COLUMN ? LAST_COLUMN : column + count);
    else if (final == 'D')
        column = static_cast<unsigned char>(column > count ? column - count : 0);
}

// Follows a control byte, or a byte of a control sequence, on its way to the console: any
// of them ends a pending wrap, as on an ANSI terminal. (lumo writes no control bytes but
// CR, LF and the ESC of its sequences.)
static void follow_control(char byte)
{
    if (column == WRAP_PENDING)
        column = LAST_COLUMN;
    if (sequence == PARAMETERS) {
        if (byte >= '0' && byte <= '9' && number < 25) {
            number = static_cast<unsigned char>(number * 10 + byte - '0');
        } else if (byte == ';') {
            number = 0;
            second_parameter = true;
        } else if (byte >= 0x40 && byte <= 0x7E) {
            follow_sequence_end(byte);
            sequence = TEXT;
        }
    } else if (sequence == AFTER_ESC) {
        sequence = byte == '[' ? PARAMETERS : TEXT;
        number = 0;
        second_parameter = false;
    } else if (byte == ESC) {
        sequence = AFTER_ESC;
    } else if (byte == '\r') {
        column = 0;
    }
}

// Writes one byte into the 80th column through the BIOS (function 0Ah, the cell's colour
// kept), leaving the cursor where it is.
static void put_in_last_column(char byte)
{
    Registers r = {static_cast<unsigned short>(0x0A00 | static_cast<unsigned char>(byte)),
                   static_cast<unsigned short>(video_page << 8), 1, 0};
    video(r);
    column = WRAP_PENDING;
}

// Writes bytes to the console the way an ANSI terminal takes them at its right edge.
static void write_to_console(const char* bytes, unsigned n)
{
    unsigned from = 0;  // the bytes from here on go out as they are
    for (unsigned i = 0; i < n; i++) {
        char byte = bytes[i];
        if (sequence != TEXT || static_cast<unsigned char>(byte) < 0x20) {
            follow_control(byte);
            continue;
        }
        if (column == WRAP_PENDING) {  // the row is full: the byte starts the next one
            write_bytes(bytes + from, i - from);
            write_bytes("\r\n", 2);
            from = i;
            column = 0;
        }
        if (column < LAST_COLUMN) {
            column++;
            continue;
        }
        write_bytes(bytes + from, i - from);
        put_in_last_column(byte);
        from = i + 1;
    }
    write_bytes(bytes + from, n - from);
}

// Makes the console wait at its right edge when standard output is the console device: the
// active page (function 0Fh) and the cursor's column on it (function 03h) from the BIOS.
static void defer_wrap()
{
    if (!(output_info & IS_DEVICE) || !(output_info & CONSOLE_OUTPUT))
        return;
    Registers mode = {0x0F00, 0, 0, 0};
    video(mode);
    video_page = static_cast<unsigned char>(mode.bx >> 8);
    Registers cursor = {0x0300, static_cast<unsigned short>(video_page << 8), 0, 0};
    video(cursor);
    column = static_cast<unsigned char>(cursor.dx);  // DL: within the 80 columns
    wrap_deferred = true;
}

// On the console with the terminal's wait at the right edge, elsewhere unchanged.
void console_write(const char* bytes, unsigned n)
{
    if (wrap_deferred)
        write_to_console(bytes, n);
    else
        write_bytes(bytes, n);
}

// --- Keys and the console's modes ---

// Keys by function 07h when they come from the keyboard; the console output in raw mode, so that
// DOS neither changes bytes nor acts on Ctrl-C, Ctrl-S or Ctrl-P while writing, and waiting at its
// right edge; DOS's extended Ctrl-C checking off for the run.
void console_start()
{
    unsigned short input = device_info(STDIN);
    keys_from_console = (input & IS_DEVICE) && (input & CONSOLE_INPUT);
    output_info = device_info(STDOUT);
    if ((output_info & IS_DEVICE) && !(output_info & RAW)) {
        Registers r = {0x4401, STDOUT, 0, static_cast<unsigned short>((output_info | RAW) & 0xFF)};
        output_made_raw = dos(r);
    }
    defer_wrap();
    Registers check = {0x3300, 0, 0, 0};
    if (dos(check) && (check.dx & 0xFF)) {
        Registers off = {0x3301, 0, 0, 0};
        break_turned_off = dos(off);
    }
}

// The console's size is not asked yet: every console counts as large enough.
bool console_too_small()
{
    return false;
}

// Nothing to change: a file read from a disk never waits on anyone, so the keys are the key
// loop's from the start.
void console_keys() {}

// The raw output and the Ctrl-C checking, each put back once.
void console_end()
{
    if (output_made_raw) {
        output_made_raw = false;
        Registers r = {0x4401, STDOUT, 0, static_cast<unsigned short>(output_info & 0xFF)};
        dos(r);
    }
    if (break_turned_off) {
        break_turned_off = false;
        Registers on = {0x3301, 0, 0, 1};
        dos(on);
    }
}

// DOS draws the bytes 0x80..0x9F as letters of its code page, never as controls.
bool console_eight_bit()
{
    return false;
}

// The next key: from the keyboard by function 07h (no echo, Ctrl-C as 3), or the next byte
// of redirected input by function 3Fh, KEYS_ENDED at its end; a failed read (carry set, such as
// on a closed handle) ends lumo with status 1.
short read_key()
{
    if (keys_from_console) {
        Registers r = {0x0700, 0, 0, 0};
        dos(r);
        return static_cast<short>(r.ax & 0xFF);
    }
    unsigned char byte;
    Registers r = {0x3F00, STDIN, 1, offset(&byte)};
    if (!dos(r))
        process_exit(1);
    if (r.ax == 0)
        return KEYS_ENDED;
    return byte;
}

// --- The viewed file ---

// Function 3Dh; a directory, which some DOS versions would open, is refused first.
int file_open(const char* name)
{
    Registers attributes = {0x4300, 0, 0, offset(name)};
    if (dos(attributes) && (attributes.cx & DIRECTORY))
        return -1;
    Registers r = {0x3D00, 0, 0, offset(name)};
    if (!dos(r))
        return -1;
    return r.ax;
}

// Function 3Fh, at most 32 KiB at a time.
int file_read(int file, char* bytes, unsigned n)
{
    unsigned short part = n > 0x8000 ? 0x8000 : static_cast<unsigned short>(n);
    Registers r = {0x3F00, static_cast<unsigned short>(file), part, offset(bytes)};
    if (!dos(r))
        return -1;
    return r.ax;
}

void file_close(int file)
{
    Registers r = {0x3E00, static_cast<unsigned short>(file), 0, 0};
    dos(r);
}

// --- Memory ---

// Set by the linker: where the free part of the segment starts, and the stack's reserve.
extern "C" char lumo_free_start[], lumo_stack_reserve[];
// The first byte not yet handed out; 0 before the first call, since setting it from the
// linker's symbol in its definition would take a constructor the start-up code never runs.
static unsigned free_next;

// Hands out a block of the free part of the segment, between the program and the stack's
// reserve below the stack pointer DOS gave us; nullptr when it does not fit.
char* memory_alloc(unsigned size)
{
    if (free_next == 0)
        free_next = offset(lumo_free_start);
    unsigned reserve = offset(lumo_stack_reserve);
    unsigned top = entry_sp > reserve ? entry_sp - reserve : 0;
    if (free_next > top || size > top - free_next)
        return nullptr;
    char* block = reinterpret_cast<char*>(static_cast<unsigned long>(free_next));
    free_next += size;
    return block;
}

// --- The process ---

// Function 4Ch, which does not return.
void process_exit(int status)
{
    console_end();
    Registers r = {static_cast<unsigned short>(0x4C00 | (status & 0xFF)), 0, 0, 0};
    dos(r);
    for (;;) {
    }
}

// Where main returns to: the end of the program with main's status.
extern "C" [[noreturn]] void lumo_exit(int status)
{
    process_exit(status);
}
