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
constexpr unsigned short IS_DEVICE = 0x80, CONSOLE_INPUT = 0x01, RAW = 0x20;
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

// Prepares the console: keys by function 07h when they come from the keyboard; the console
// output in raw mode, so that DOS neither changes bytes nor acts on Ctrl-C, Ctrl-S or
// Ctrl-P while writing; DOS's extended Ctrl-C checking off for the run.
void console_start()
{
    unsigned short input = device_info(STDIN);
    keys_from_console = (input & IS_DEVICE) && (input & CONSOLE_INPUT);
    output_info = device_info(STDOUT);
    if ((output_info & IS_DEVICE) && !(output_info & RAW)) {
        Registers r = {0x4401, STDOUT, 0, static_cast<unsigned short>((output_info | RAW) & 0xFF)};
        output_made_raw = dos(r);
    }
    Registers check = {0x3300, 0, 0, 0};
    if (dos(check) && (check.dx & 0xFF)) {
        Registers off = {0x3301, 0, 0, 0};
        break_turned_off = dos(off);
    }
}

// The file is loaded. Nothing changes on DOS: a file read from a disk never waits on anyone,
// so the keys are the key loop's from the start.
void console_keys() {}

// Puts the console back as it was found; harmless when called again.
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

// Writes all n bytes to standard output (function 40h); a failed or short write ends it.
void console_write(const char* bytes, unsigned n)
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

// The next key: from the keyboard by function 07h (no echo, Ctrl-C as 3), or the next byte
// of redirected input by function 3Fh, KEY_END at its end.
short read_key()
{
    if (keys_from_console) {
        Registers r = {0x0700, 0, 0, 0};
        dos(r);
        return static_cast<short>(r.ax & 0xFF);
    }
    unsigned char byte;
    Registers r = {0x3F00, STDIN, 1, offset(&byte)};
    if (!dos(r) || r.ax != 1)
        return KEY_END;
    return byte;
}

// --- The viewed file ---

// Opens the named file for reading (function 3Dh); -1 when it cannot be opened or is a
// directory, which some DOS versions would open.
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

// Reads up to n bytes of the file (function 3Fh); the count read, 0 at its end, -1 on an error.
int file_read(int file, char* bytes, unsigned n)
{
    unsigned short part = n > 0x8000 ? 0x8000 : static_cast<unsigned short>(n);
    Registers r = {0x3F00, static_cast<unsigned short>(file), part, offset(bytes)};
    if (!dos(r))
        return -1;
    return r.ax;
}

// Closes a file that file_open opened (function 3Eh).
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

// Restores the console and ends the program with the status (function 4Ch).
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
