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

constexpr unsigned TAIL_MOST = 126;  // a command tail's characters, the CR after them not counted
// The words kept: the program, its one file and a third, which is enough for main to refuse
// the line. More would cost the text buffer four bytes each, in a segment it shares.
constexpr int MAX_ARGS = 3;

static char program_name[] = "lumo";
extern "C" int lumo_argc;
extern "C" char* lumo_argv[MAX_ARGS + 1];
int lumo_argc;
char* lumo_argv[MAX_ARGS + 1];

// The command tail in the program segment prefix, which starts at offset 0 of our segment:
// at 81h, its length in the byte before. Its address is loaded in an instruction, for the
// compiler takes a constant one this low for a mistake.
static char* command_tail()
{
    char* tail;
    asm("movl $0x81, %0" : "=r"(tail));
    return tail;
}

// Splits the command tail at blanks into lumo_argc and lumo_argv, the program first and at most
// MAX_ARGS words in all. The words stay where they are, each ended by a NUL written over the
// blank or the CR after it: no DOS call lumo makes uses that memory.
extern "C" void lumo_arguments()
{
    char* at = command_tail();
    unsigned length = static_cast<unsigned char>(at[-1]);
    char* end = at + (length > TAIL_MOST ? TAIL_MOST : length);
    *end = '\0';
    lumo_argv[lumo_argc++] = program_name;
    for (char* word = nullptr; at != end; at++) {
        if (*at == '\r')
            end = at + 1;
        if (*at == ' ' || *at == '\t' || *at == '\r') {
            *at = '\0';
            word = nullptr;
        } else if (!word && lumo_argc < MAX_ARGS) {
            word = lumo_argv[lumo_argc++] = at;
        }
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

constexpr unsigned char MODE_NUMBER = 0x7F;         // bit 7: the mode was set keeping the screen
constexpr unsigned char MONO_TEXT_MODE = 7;         // the monochrome adapter's mode, at B000h
constexpr unsigned char LAST_COLOUR_TEXT_MODE = 3;  // modes 0..3: colour text at B800h
constexpr unsigned char LAST_NARROW_MODE = 1;       // modes 0 and 1 have 40 columns, the others 80
constexpr unsigned short MONO_SEGMENT = 0xB000, COLOUR_SEGMENT = 0xB800;
constexpr unsigned VIDEO_WINDOW = 0x8000;  // the bytes of video memory either segment shows
// The BIOS data area: the active page's offset in the video segment, and the rows less one
// (kept there by the BIOS of an EGA or a later adapter).
constexpr unsigned short BIOS_DATA = 0x40, BIOS_PAGE_OFFSET = 0x4E, BIOS_LAST_ROW = 0x84;
constexpr unsigned short BIOS_CURSORS = 0x50;  // each page's cursor: its column, then its row
constexpr unsigned char GREY_ON_BLACK = 0x07;
constexpr short CGA_ROWS = 25;             // without an EGA BIOS every text mode has 25 rows
constexpr short EGA_SMALL_FONT_ROWS = 43;  // an EGA's rows in its 8x8 font, 25 in the others
// A VGA's registers that tell its mode: the graphics controller's miscellaneous register (bit
// 0 set in a graphics mode; bits 2 and 3 the memory the processor sees, 10b B000h, 11b
// B800h); and the CRT controller's, at 3D4h or, when bit 0 of the miscellaneous output
// register is clear, at 3B4h: the horizontal display end (the columns less one), the vertical
// display end (the scan lines shown less one; its bits 8 and 9 are bits 1 and 6 of the
// overflow register) and the maximum scan line (the character's height less one in bits
// 0-4; a text mode shows no scan line twice).
constexpr unsigned short GRAPHICS_INDEX = 0x3CE, MISC_OUTPUT_READ = 0x3CC;
constexpr unsigned short CRTC_COLOUR_INDEX = 0x3D4, CRTC_MONO_INDEX = 0x3B4;
constexpr unsigned char GRAPHICS_MISC = 6;
constexpr unsigned char GRAPHICS_MODE = 0x01, MEMORY_MAP = 0x0C, MAP_B000 = 0x08, MAP_B800 = 0x0C;
constexpr unsigned char CRTC_DISPLAY_END = 0x01, CRTC_OVERFLOW = 0x07, CRTC_MAX_SCAN_LINE = 0x09;
constexpr unsigned char CRTC_VERTICAL_END = 0x12;

static char* screen_cells;  // the terminal's cells; nullptr where DOS writes the bytes
static short screen_rows, screen_columns;  // the console's size; 0 when it is not the output
static unsigned short video_segment;       // where the text mode's cells are; 0 in graphics
static unsigned short page_offset;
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

// A word of another segment.
static unsigned short far_word(unsigned short segment, unsigned short at)
{
    unsigned short word;
    asm volatile("mov %w1, %%fs\n\tmovw %%fs:(%2), %0"
                 : "=r"(word)
                 : "r"(segment), "r"(static_cast<unsigned long>(at))
                 : "memory");
    return word;
}

// A word of the BIOS data area.
static unsigned short bios_word(unsigned short at)
{
    return far_word(BIOS_DATA, at);
}

// A byte from an I/O port.
static unsigned char port_in(unsigned short port)
{
    unsigned char value;
    asm volatile("inb %w1, %0" : "=a"(value) : "Nd"(port));
    return value;
}

// A byte to an I/O port.
static void port_out(unsigned short port, unsigned char value)
{
    asm volatile("outb %0, %w1" : : "a"(value), "Nd"(port));
}

// A VGA register behind an index port. The index is left as it is: whoever uses a register
// sets the index first, the BIOS too.
static unsigned char vga_register(unsigned short port, unsigned char number)
{
    port_out(port, number);
    return port_in(static_cast<unsigned short>(port + 1));
}

// True on a VGA or a later adapter: its BIOS answers function 1Ah (the display combination).
static bool is_vga()
{
    Registers r = {0x1A00, 0, 0, 0};
    video(r);
    return (r.ax & 0xFF) == 0x1A;
}

// The rows a VGA shows: its scan lines over the character's height.
static short vga_rows(unsigned short crtc)
{
    unsigned char overflow = vga_register(crtc, CRTC_OVERFLOW);
    unsigned char scan = vga_register(crtc, CRTC_MAX_SCAN_LINE);
    auto lines = static_cast<unsigned short>(vga_register(crtc, CRTC_VERTICAL_END) + 1);
    if (overflow & 0x02)
        lines = static_cast<unsigned short>(lines + 0x100);
    if (overflow & 0x40)
        lines = static_cast<unsigned short>(lines + 0x200);
    return static_cast<short>(lines / static_cast<unsigned short>((scan & 0x1F) + 1));
}

// At most the rows the mode shows: a rows byte larger than that is not trusted.
static void rows_at_most(short shown)
{
    if (screen_rows > shown)
        screen_rows = shown;
}

// A VGA tells its mode itself, whatever its number: text or graphics and the segment of the
// text (every text mode of every VGA card, the 132-column ones included), its columns and the
// rows it shows.
static void learn_vga_mode()
{
    unsigned char misc = vga_register(GRAPHICS_INDEX, GRAPHICS_MISC);
    if (misc & GRAPHICS_MODE)
        return;
    if ((misc & MEMORY_MAP) == MAP_B800)
        video_segment = COLOUR_SEGMENT;
    else if ((misc & MEMORY_MAP) == MAP_B000)
        video_segment = MONO_SEGMENT;
    else
        return;
    unsigned short crtc = (port_in(MISC_OUTPUT_READ) & 1) ? CRTC_COLOUR_INDEX : CRTC_MONO_INDEX;
    screen_columns = static_cast<short>(vga_register(crtc, CRTC_DISPLAY_END) + 1);
    rows_at_most(vga_rows(crtc));
}

// The text modes of the older adapters (MDA, Hercules, CGA, EGA) are the standard ones, whose
// number says their segment and columns; an EGA shows 25 rows, or 43 in the 8x8 font.
static void learn_standard_mode(unsigned char mode, bool ega)
{
    if (mode <= LAST_COLOUR_TEXT_MODE)
        video_segment = COLOUR_SEGMENT;
    else if (mode == MONO_TEXT_MODE)
        video_segment = MONO_SEGMENT;
    else
        return;
    screen_columns = mode <= LAST_NARROW_MODE ? 40 : 80;
    if (ega)
        rows_at_most(screen_rows == EGA_SMALL_FONT_ROWS ? EGA_SMALL_FONT_ROWS : CGA_ROWS);
}

// True for the BIOS of an EGA or later adapter, which answers function 12h BL=10h (its
// configuration) and keeps the rows and the character's height; the BIOS of a CGA or
// monochrome adapter leaves BL as it was, and their text modes all have 25 rows.
static bool has_ega_bios()
{
    Registers ega = {0x1200, 0x0010, 0, 0};
    video(ega);
    return (ega.bx & 0xFF) != 0x10;
}

// No more rows than the video memory that the segment shows holds from the page's offset on.
static void rows_in_window()
{
    auto room =
        static_cast<unsigned short>(page_offset < VIDEO_WINDOW ? VIDEO_WINDOW - page_offset : 0);
    rows_at_most(static_cast<short>(room / static_cast<unsigned short>(2 * screen_columns)));
}

// The console's size and mode: the mode and the active page (function 0Fh), the mode's
// number without bit 7, which says only that the screen was kept. In a text mode the columns
// are the mode's own, from the adapter, for a BIOS columns word can say any number (0 too),
// and the rows the BIOS's, but no more than the mode shows and the video memory holds, so
// that nothing past the page is touched. In a graphics mode the BIOS's size.
static void learn_screen()
{
    Registers mode = {0x0F00, 0, 0, 0};
    video(mode);
    video_page = static_cast<unsigned char>(mode.bx >> 8);
    screen_columns = static_cast<short>(mode.ax >> 8);
    bool ega = has_ega_bios();
    screen_rows = ega ? static_cast<short>((bios_word(BIOS_LAST_ROW) & 0xFF) + 1) : CGA_ROWS;
    if (is_vga())
        learn_vga_mode();
    else
        learn_standard_mode(static_cast<unsigned char>(mode.ax & MODE_NUMBER), ega);
    if (!video_segment)
        return;
    page_offset = bios_word(BIOS_PAGE_OFFSET);
    rows_in_window();
}

// Readies the terminal's screen in a text mode: the cells, taken before the text buffer. In a
// graphics mode the bytes go on through DOS.
static void screen_start()
{
    if (!video_segment)
        return;
    screen_cells = memory_alloc(static_cast<unsigned>(screen_rows * screen_columns));
    if (screen_cells)
        drawing_allow();
}

// True for a colour whose letters cannot be seen: the foreground the background's colour, the
// background's top bit read either way (blinking, or a bright background).
static bool hides_text(unsigned char colour)
{
    unsigned char foreground = colour & 0x0F, background = static_cast<unsigned char>(colour >> 4);
    return foreground == background || foreground == (background & 0x07);
}

// The colour of the page's cell under the cursor, read from video memory: the BIOS's answer
// (function 08h) is 0 in some SVGA modes of some cards. Light grey on black where the cursor
// stands off the page or the colour would hide the text.
static unsigned char colour_under_cursor()
{
    unsigned short cursor = bios_word(static_cast<unsigned short>(BIOS_CURSORS + 2 * video_page));
    short row = static_cast<short>(cursor >> 8), column = static_cast<short>(cursor & 0xFF);
    if (row >= screen_rows || column >= screen_columns)
        return GREY_ON_BLACK;
    auto cell = static_cast<unsigned short>(page_offset + (row * screen_columns + column) * 2);
    auto colour = static_cast<unsigned char>(far_word(video_segment, cell) >> 8);
    return hides_text(colour) ? GREY_ON_BLACK : colour;
}

// The terminal takes over, on a blank screen, in the colour under the cursor.
bool console_cells()
{
    attribute = colour_under_cursor();
    return terminal_start(screen_cells, static_cast<unsigned>(screen_rows * screen_columns),
                          screen_rows, screen_columns);
}

// Copies rows first_row to last_row, columns first_column to last_column, of the terminal's
// cells into the page, each cell in lumo's colour: row by row, four cells a turn of the loop,
// then the rest. The terminal's rows lie one after the other in its cells, as in the page.
static void copy_to_page(short first_row, short last_row, short first_column, short last_column)
{
    unsigned long rows = static_cast<unsigned short>(last_row - first_row + 1);
    unsigned long count = static_cast<unsigned short>(last_column - first_column + 1);
    const char* from = terminal_row(first_row) + first_column;
    unsigned long to =
        page_offset + static_cast<unsigned>(first_row * screen_columns + first_column) * 2;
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

// Moves the page's rows within video memory as the terminal moved its own (rows_moved in
// TerminalChanges): rows 1 to n up one, or rows 0 to n - 1 down one, from the last backwards,
// four bytes at a time (a row's cells are a multiple of four bytes: the columns are even).
static void move_page_rows(short moved)
{
    auto row_bytes = static_cast<unsigned long>(screen_columns * 2);
    unsigned long down = moved < 0 ? 1 : 0;
    unsigned long bytes = static_cast<unsigned>(down ? -moved : moved) * row_bytes;
    unsigned long from = page_offset + row_bytes;
    unsigned long to = page_offset;
    if (down) {
        from = page_offset + bytes - 4;
        to = from + row_bytes;
    }
    unsigned long words = bytes / 4;
    asm volatile("mov %[segment], %%ax\n\t"
                 "pushw %%ds\n\t"
                 "mov %%ax, %%ds\n\t"
                 "mov %%ax, %%es\n\t"
                 "test %[down], %[down]\n\t"
                 "jz 1f\n\t"
                 "std\n"
                 "1:\trep movsl\n\t"
                 "cld\n\t"
                 "popw %%ds\n\t"
                 "mov %%ds, %%ax\n\t"
                 "mov %%ax, %%es"
                 : "+S"(from), "+D"(to), "+c"(words)
                 : [segment] "m"(video_segment), [down] "r"(down)
                 : "memory", "eax", "cc");
}

// Copies the box of cells that changed into the page; where the terminal moved rows, as in a
// one-line scroll, the page's rows are moved in video memory and only the rest is copied.
void console_copy(const TerminalChanges& box)
{
    if (box.rows_moved == 0) {
        copy_to_page(box.first_row, box.last_row, box.first_column, box.last_column);
        return;
    }
    move_page_rows(box.rows_moved);
    if (box.rest_first_row <= box.rest_last_row)
        copy_to_page(box.rest_first_row, box.rest_last_row, box.rest_first_column,
                     box.rest_last_column);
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
    unsigned char byte = 0;  // function 3Fh fills it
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
static unsigned free_used;  // the bytes of the free part handed out so far

// Hands out a block of the free part of the segment, between the program and the stack's
// reserve below the stack pointer DOS gave us; nullptr when it does not fit.
char* memory_alloc(unsigned size)
{
    unsigned next = offset(lumo_free_start) + free_used;
    unsigned reserve = offset(lumo_stack_reserve);
    unsigned top = entry_sp > reserve ? entry_sp - reserve : 0;
    if (next > top || size > top - next)
        return nullptr;
    char* block = lumo_free_start + free_used;
    free_used += size;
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
