// The console on DOS: lumo.com in real mode, every service through interrupt 21h but the text
// screen, which lumo's own terminal draws in video memory with the BIOS's help (interrupt 10h).
// Built with g++ -m16 for a 386: 32-bit operations in 16-bit code, all in one segment.
#include "platform/platform.h"
#include "terminal/drawing.h"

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
static bool to_console;             // standard output is the console device
static bool break_turned_off;       // DOS's Ctrl-C checking was on and must be turned on again

// The device information of a handle (IOCTL 4400h): bit 7 set for a device; 0 on an error.
static unsigned short device_info(unsigned short handle)
{
    Registers r = {0x4400, handle, 0, 0};
    if (!dos(r))
        return 0;
    return r.dx;
}

// --- The text screen ---
// When standard output is the console device in a text mode, lumo.com stands in the place
// of an ANSI terminal itself: the bytes go to lumo's own terminal, whose changed cells are
// copied straight into the active display page's video memory, and the hardware cursor is
// placed through the BIOS. So no ANSI driver is needed, and with one loaded it never sees a
// byte. The messages before the first control sequence go out through DOS, which scrolls
// them its own way; the terminal takes over at that sequence, the home and erase that clear
// the screen, so it starts blank and reads nothing back.

constexpr unsigned char MONO_TEXT_MODE = 7;         // the monochrome adapter's mode, at B000h
constexpr unsigned char LAST_COLOUR_TEXT_MODE = 3;  // modes 0..3: colour text at B800h
constexpr unsigned short MONO_SEGMENT = 0xB000, COLOUR_SEGMENT = 0xB800;
// The BIOS data area: the active page's offset in the video segment, and the rows less one
// (kept there by the BIOS of an EGA or a later adapter).
constexpr unsigned short BIOS_DATA = 0x40, BIOS_PAGE_OFFSET = 0x4E, BIOS_LAST_ROW = 0x84;
constexpr unsigned char CGA_ROWS = 25;  // without an EGA BIOS every text mode has 25 rows

static char* screen_cells;  // the terminal's cells; nullptr where DOS writes the bytes
static short screen_rows, screen_columns;  // the console's size; 0 when it is not the output
static unsigned short video_segment, page_offset;
static unsigned char video_mode;
static unsigned char video_page;  // the active display page
static unsigned char attribute;   // the colour of every cell lumo writes or erases

// Calls the BIOS video services (interrupt 10h) with the registers; some BIOSes change BP.
static void video(Registers& r)
{
    asm volatile("push %%bp\n\tint $0x10\n\tpop %%bp"
                 : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx)
                 :
                 : "memory", "esi", "edi");
}

// A word of the BIOS data area.
static unsigned short bios_word(unsigned short at)
{
    unsigned short word;
    asm volatile("mov %w1, %%fs\n\tmovw %%fs:(%2), %0"
                 : "=r"(word)
                 : "r"(BIOS_DATA), "r"(static_cast<unsigned long>(at))
                 : "memory");
    return word;
}

// The rows of the text mode: an EGA or later BIOS answers function 12h BL=10h (its
// configuration) and keeps the last row's number; the BIOS of a CGA or monochrome
// adapter leaves BL as it was, and their text modes all have 25 rows.
static short text_rows()
{
    Registers ega = {0x1200, 0x0010, 0, 0};
    video(ega);
    if ((ega.bx & 0xFF) == 0x10)
        return CGA_ROWS;
    return static_cast<short>((bios_word(BIOS_LAST_ROW) & 0xFF) + 1);
}

// The console's size and mode from the BIOS: the mode, its columns and the active page
// (function 0Fh), and the rows.
static void learn_screen()
{
    Registers mode = {0x0F00, 0, 0, 0};
    video(mode);
    video_mode = static_cast<unsigned char>(mode.ax);
    screen_columns = static_cast<short>(mode.ax >> 8);
    video_page = static_cast<unsigned char>(mode.bx >> 8);
    screen_rows = text_rows();
}

// Readies the terminal's screen in a text mode: the page's place in video memory, and the
// cells, taken before the text buffer. In a graphics mode the bytes go on through DOS.
static void screen_start()
{
    if (video_mode > LAST_COLOUR_TEXT_MODE && video_mode != MONO_TEXT_MODE)
        return;
    video_segment = video_mode == MONO_TEXT_MODE ? MONO_SEGMENT : COLOUR_SEGMENT;
    page_offset = bios_word(BIOS_PAGE_OFFSET);
    screen_cells = memory_alloc(static_cast<unsigned>(screen_rows * screen_columns));
    if (screen_cells)
        drawing_allow();
}

// The terminal takes over, on a blank screen, in the colour under the cursor (function 08h).
bool console_cells()
{
    Registers under = {0x0800, static_cast<unsigned short>(video_page << 8), 0, 0};
    video(under);
    attribute = static_cast<unsigned char>(under.ax >> 8);
    return terminal_start(screen_cells, static_cast<unsigned>(screen_rows * screen_columns),
                          screen_rows, screen_columns);
}

// Copies the box of cells that changed into the page, each cell in lumo's colour: row by
// row, four cells a turn of the loop, then the rest. The terminal's rows lie one after the
// other in its cells, as in the page.
void console_copy(const TerminalChanges& box)
{
    unsigned long rows = static_cast<unsigned short>(box.last_row - box.first_row + 1);
    unsigned long count = static_cast<unsigned short>(box.last_column - box.first_column + 1);
    const char* from = terminal_row(box.first_row) + box.first_column;
    unsigned long to =
        page_offset + static_cast<unsigned>(box.first_row * screen_columns + box.first_column) * 2;
    unsigned long cell = static_cast<unsigned>(attribute << 8);
    unsigned short cells_skip = static_cast<unsigned short>(screen_columns - count);
    unsigned short page_skip = static_cast<unsigned short>(cells_skip * 2);
    asm volatile(
        "mov %[segment], %%es\n"
        "0:\tmov %%bx, %%cx\n\t"
        "shr $2, %%cx\n\t"
        "jz 2f\n"
        "1:\tlodsb\n\tstosw\n\tlodsb\n\tstosw\n\tlodsb\n\tstosw\n\tlodsb\n\tstosw\n\t"
        "loop 1b\n"
        "2:\tmov %%bx, %%cx\n\t"
        "and $3, %%cx\n\t"
        "jz 4f\n"
        "3:\tlodsb\n\tstosw\n\t"
        "loop 3b\n"
        "4:\tadd %[cells_skip], %%si\n\t"
        "add %[page_skip], %%di\n\t"
        "dec %%dx\n\t"
        "jnz 0b\n\t"
        "mov %%ds, %%bx\n\t"
        "mov %%bx, %%es"
        : "+S"(from), "+D"(to), "+a"(cell), "+b"(count), "+d"(rows)
        : [segment] "m"(video_segment), [cells_skip] "m"(cells_skip), [page_skip] "m"(page_skip)
        : "memory", "ecx");
}

// The hardware cursor, through the BIOS (function 02h).
void console_cursor(short row, short column)
{
    Registers r = {0x0200, static_cast<unsigned short>(video_page << 8), 0,
                   static_cast<unsigned short>(row << 8 | column)};
    video(r);
}

// Writes n bytes to standard output as they are (function 40h); a failed or short write ends it.
void console_bytes(const char* bytes, unsigned n)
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

// On the text screen through lumo's terminal from the first sequence on; before it, and
// wherever the output is not the console, through DOS as they are.
void console_write(const char* bytes, unsigned n)
{
    drawing_write(bytes, n);
}

// --- Keys and the console's modes ---

// Keys by function 07h when they come from the keyboard; the console output in raw mode, so that
// DOS neither changes bytes nor acts on Ctrl-C, Ctrl-S or Ctrl-P while writing; on the console
// device, the text screen readied for lumo's terminal; DOS's extended Ctrl-C checking off for
// the run. console_start only learns where keys come from and what the output is; console_take
// changes the console, so that one too small for the page is left as it is.
void console_start()
{
    unsigned short input = device_info(STDIN);
    keys_from_console = (input & IS_DEVICE) && (input & CONSOLE_INPUT);
    output_info = device_info(STDOUT);
    to_console = (output_info & IS_DEVICE) && (output_info & CONSOLE_OUTPUT);
    if (to_console)
        learn_screen();
}

// The raw output, the screen for lumo's terminal, and the Ctrl-C checking off.
void console_take()
{
    if ((output_info & IS_DEVICE) && !(output_info & RAW)) {
        Registers r = {0x4401, STDOUT, 0, static_cast<unsigned short>((output_info | RAW) & 0xFF)};
        output_made_raw = dos(r);
    }
    if (to_console)
        screen_start();
    Registers check = {0x3300, 0, 0, 0};
    if (dos(check) && (check.dx & 0xFF)) {
        Registers off = {0x3301, 0, 0, 0};
        break_turned_off = dos(off);
    }
}

// The console's size as console_start found it (a mode of 40 columns, 80x25, 80x43, 80x50...);
// output to a file or NUL tells none.
ConsoleSize console_size()
{
    return {static_cast<unsigned short>(screen_rows), static_cast<unsigned short>(screen_columns)};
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
Charset console_charset()
{
    return Charset::code_page;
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
