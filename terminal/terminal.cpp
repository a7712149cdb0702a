// lumo's own terminal: the byte stream applied to a screen of cells, as an ANSI terminal with
// deferred wrap applies it.
//
// The plain interpreter comes first: each byte that takes a cell is put in its cell, each
// sequence is read byte by byte, each erase blanks its cells at once. The DOS program runs it
// for every byte of every page on slow machines, so five speed devices, in their own section
// below, shorten the path a page takes: a run of cells copied a word at a time, a sequence
// that one write holds whole read in one go, the erase before a row's text carried out late
// over the cells the text leaves, the blank end of each row known, where an erase is neither
// work nor a change, and a page of the screen's own rows moved by one, as a one-line scroll
// draws it, found and moved rather than drawn. Each can be turned off (LUMO_TERMINAL_DEVICES)
// to measure what it buys; bench/RESULTS.md has the figures of the first four.
#include "terminal/terminal.h"

// The longest sequence kept to be shown as cells when it is not one the terminal knows.
constexpr unsigned char HELD_MAX = 16;
// Larger numbers in a sequence count as this: every screen is smaller.
constexpr short NUMBER_MAX = 9999;

// The speed devices the build has, one bit each; all of them unless it says otherwise.
#ifndef LUMO_TERMINAL_DEVICES
#define LUMO_TERMINAL_DEVICES 0x1F
#endif
constexpr unsigned DEVICES = LUMO_TERMINAL_DEVICES;
constexpr bool WORD_COPY = (DEVICES & 1) != 0;        // cells copied four or eight at a time
constexpr bool WHOLE_SEQUENCES = (DEVICES & 2) != 0;  // a sequence read in one go
constexpr bool LATE_ERASE = (DEVICES & 4) != 0;       // the erase before a row's text, late
constexpr bool BLANK_EXTENTS = (DEVICES & 8) != 0;    // each row's blank end known
constexpr bool MOVED_PAGE = (DEVICES & 16) != 0;      // a page of the rows moved by one

static char* cells;  // rows * columns bytes, row after row
static short rows, columns;
static short row, column;  // the cursor
static bool wrap_pending;  // a byte stands in the last column and the cursor is still on it

// Where the stream stands: in text, after an ESC, or within a control sequence.
static enum : unsigned char { TEXT, ESCAPE, CONTROL_SEQUENCE } state;
static short number[2];        // the sequence's two numbers, 0 where not given
static unsigned char numbers;  // 1, or 2 after a ";"
static bool unknown;           // the sequence holds something the terminal does not take
static char held[HELD_MAX];    // the sequence's bytes so far, from its ESC
static unsigned char held_length;

// The box of cells changed since the platform last asked, and where the cursor was then.
static short first_changed, last_changed, first_changed_column, last_changed_column;
static short told_row, told_column;

// The speed devices, below the plain interpreter that calls them.
static unsigned copy_run_by_words(char* to, const char* from, unsigned most);
static void copy_cells_by_words(char* to, const char* from, unsigned n);
static void fill_blanks_by_words(char* to, unsigned n);
static unsigned whole_sequence(const char* bytes, unsigned n);
static void erase_late();
static void settle_erase();
static void written_over(short last);
static short erased_row = -1;  // the row of the erase still to be carried out; -1: none
static short extent(short r);
static void set_extent(short r, short to);
static unsigned moved_page(const char* bytes, unsigned n);
static short rows_moved;  // since the platform asked, as TerminalChanges tells it
static bool odd_cells;    // a sequence was shown as cells: a cell may hold a CR, LF or ESC

// --- Cells ---

// True for a byte that takes a cell: every byte but CR, LF and ESC. Inline, for -O1 (the DOS
// build's) would otherwise call it for every byte.
static inline bool takes_cell(char byte)
{
    return static_cast<unsigned char>(byte) >= 0x20 ||
           (byte != '\r' && byte != '\n' && byte != ESC);
}

// Copies the bytes that take cells, as many as follow one another, at most most of them,
// and returns their count.
static unsigned copy_run(char* to, const char* from, unsigned most)
{
    if (WORD_COPY)
        return copy_run_by_words(to, from, most);
    unsigned i = 0;
    for (; i < most && takes_cell(from[i]); i++)
        to[i] = from[i];
    return i;
}

// Copies n cells from cells that lie after them or apart from them, first to last.
static void copy_cells(char* to, const char* from, unsigned n)
{
    if (WORD_COPY) {
        copy_cells_by_words(to, from, n);
        return;
    }
    for (unsigned i = 0; i < n; i++)
        to[i] = from[i];
}

// Sets n cells to blanks.
static void fill_blanks(char* to, unsigned n)
{
    if (WORD_COPY) {
        fill_blanks_by_words(to, n);
        return;
    }
    for (unsigned i = 0; i < n; i++)
        to[i] = ' ';
}

// --- The screen ---

// The first cell of a row.
static char* row_cells(short r)
{
    return cells + static_cast<unsigned>(r * columns);  // within rows * columns, which an int holds
}

// Notes that the cells of row r from column first to column last changed.
static void changed(short r, short first, short last)
{
    if (r < first_changed)
        first_changed = r;
    if (r > last_changed)
        last_changed = r;
    if (first < first_changed_column)
        first_changed_column = first;
    if (last > last_changed_column)
        last_changed_column = last;
}

// Notes that every cell changed.
static void all_changed()
{
    changed(0, 0, static_cast<short>(columns - 1));
    changed(static_cast<short>(rows - 1), 0, static_cast<short>(columns - 1));
}

// Blanks the cells of row r from column from up to column end, but those known to be blank.
static void blank(short r, short from, short end)
{
    short known = extent(r);
    if (end >= known) {
        end = known;
        if (from < known)
            set_extent(r, from);
    }
    if (from >= end)
        return;
    fill_blanks(row_cells(r) + from, static_cast<unsigned>(end - from));
    changed(r, from, static_cast<short>(end - 1));
}

// Erases the cursor's row from the cursor to its end.
static void erase_to_end()
{
    if (LATE_ERASE)
        erase_late();
    else
        blank(row, column, columns);
}

// Moves rows 1 to count up one, each onto the row above it.
static void lift_rows(short count)
{
    copy_cells(cells, row_cells(1), static_cast<unsigned>(count * columns));
    for (short r = 0; r < count; r++)
        set_extent(r, extent(static_cast<short>(r + 1)));
}

// Moves rows 0 to count - 1 down one, each onto the row below it, from the last up.
static void drop_rows(short count)
{
    for (short r = count; r > 0; r--) {
        copy_cells(row_cells(r), row_cells(static_cast<short>(r - 1)),
                   static_cast<unsigned>(columns));
        set_extent(r, extent(static_cast<short>(r - 1)));
    }
}

// Moves every row up one, the bottom row blank.
static void scroll_up()
{
    settle_erase();
    lift_rows(static_cast<short>(rows - 1));
    set_extent(static_cast<short>(rows - 1), columns);
    blank(static_cast<short>(rows - 1), 0, columns);
    all_changed();
}

// Down one row; on the bottom row the screen scrolls up.
static void line_feed()
{
    if (row < rows - 1)
        row++;
    else
        scroll_up();
}

// Moves to the start of the next row when a wrap is pending, before a byte takes a cell.
static void wrap()
{
    if (wrap_pending) {
        wrap_pending = false;
        column = 0;
        line_feed();
    }
}

// The cursor moves on past the cells from it to column last, just written; the last column
// leaves a wrap pending.
static void move_past(short last)
{
    written_over(last);
    changed(row, column, last);
    if (last >= extent(row))
        set_extent(row, static_cast<short>(last + 1));
    if (last == columns - 1) {
        column = last;
        wrap_pending = true;
    } else {
        column = static_cast<short>(last + 1);
    }
}

// Puts the bytes that take cells, as many as follow one another in the row, and returns their
// count; the first byte takes a cell.
static unsigned put_cells(const char* bytes, unsigned n)
{
    wrap();
    unsigned room = static_cast<unsigned>(columns - column);
    unsigned count = copy_run(row_cells(row) + column, bytes, n < room ? n : room);
    move_past(static_cast<short>(column + count - 1));
    return count;
}

// Shows the bytes of a sequence the terminal does not take as cells, one each, the ESC too.
static void show_as_cells(const char* bytes, unsigned n)
{
    odd_cells = true;
    for (unsigned i = 0; i < n; i++) {
        wrap();
        row_cells(row)[column] = bytes[i];
        move_past(column);
    }
}

// --- Control sequences ---

// Keeps a value within 0 and most.
static short within(int value, short most)
{
    return static_cast<short>(value < 0 ? 0 : value > most ? most : value);
}

// Moves the cursor to row r and column c, kept on the screen.
static void move_to(int r, int c)
{
    row = within(r, static_cast<short>(rows - 1));
    column = within(c, static_cast<short>(columns - 1));
}

// Acts on a complete control sequence, its final byte given; false when it is not one the
// terminal knows.
static bool end_sequence(char final)
{
    if (unknown)
        return false;
    int count = number[0] ? number[0] : 1;
    if (final == 'H') {
        move_to(count - 1, (number[1] ? number[1] : 1) - 1);
        return true;
    }
    if (numbers != 1)
        return false;
    switch (final) {
    case 'A': move_to(row - count, column); break;
    case 'B': move_to(row + count, column); break;
    case 'C': move_to(row, column + count); break;
    case 'D': move_to(row, column - count); break;
    case 'K':
    case 'J':
        if (number[0] != 0)
            return false;
        erase_to_end();
        for (short r = static_cast<short>(row + 1); final == 'J' && r < rows; r++)
            blank(r, 0, columns);
        break;
    default: return false;
    }
    return true;
}

// Starts reading the numbers of a control sequence.
static void start_numbers()
{
    number[0] = number[1] = 0;
    numbers = 1;
    unknown = false;
}

// Takes one byte of the numbers: a digit or the ";" between the two; false for any other.
static bool number_byte(char byte)
{
    if (byte >= '0' && byte <= '9') {
        short& value = number[numbers - 1];
        value = static_cast<short>(value >= NUMBER_MAX / 10 ? NUMBER_MAX : value * 10 + byte - '0');
    } else if (byte == ';' && numbers == 1) {
        numbers = 2;
    } else {
        return false;
    }
    return true;
}

// True for the final byte of a control sequence.
static bool is_final(char byte)
{
    return byte >= 0x40 && byte <= 0x7E;
}

// Takes one byte within a control sequence, kept to be shown should the sequence be one the
// terminal does not know: anything but a number's bytes or the final byte makes it so.
static void sequence_byte(char byte)
{
    if (held_length < HELD_MAX)
        held[held_length++] = byte;
    if (number_byte(byte))
        return;
    if (!is_final(byte)) {
        unknown = true;
        return;
    }
    state = TEXT;
    if (!end_sequence(byte))
        show_as_cells(held, held_length);
}

// Takes the byte after an ESC: "[" starts a control sequence; anything else shows the ESC
// as a cell and is then taken as text.
static bool after_escape(char byte)
{
    state = TEXT;
    if (byte != '[') {
        show_as_cells(held, held_length);
        return false;
    }
    state = CONTROL_SEQUENCE;
    held[held_length++] = byte;
    start_numbers();
    return true;
}

// Takes the byte of an unfinished sequence; returns how many bytes it took, 0 or 1.
static unsigned in_sequence(char byte)
{
    if (state == ESCAPE)
        return after_escape(byte) ? 1 : 0;
    sequence_byte(byte);
    return 1;
}

// Takes an ESC in text, and with the whole-sequence device the sequence after it when the
// write holds it whole; otherwise the ESC alone, its sequence then read byte by byte. Returns
// how many bytes it took.
static unsigned escape(const char* bytes, unsigned n)
{
    wrap_pending = false;
    unsigned length = WHOLE_SEQUENCES ? whole_sequence(bytes, n) : 0;
    if (length > 0)
        return length;
    state = ESCAPE;
    held[0] = ESC;
    held_length = 1;
    return 1;
}

// Takes a CR or an LF, and an LF right after a CR with it; returns how many bytes it took.
static unsigned new_line(const char* bytes, unsigned n)
{
    wrap_pending = false;
    if (bytes[0] == '\n') {
        line_feed();
        return 1;
    }
    column = 0;
    if (n == 1 || bytes[1] != '\n')
        return 1;
    line_feed();
    return 2;
}

// --- The speed devices ---
// Each keeps the screen exactly as the plain interpreter leaves it, and the box of changes no
// larger; the unit tests hold the terminal with all of them and with none against the screen
// model, and the fuzzer with all of them.

// Cells, four or eight at a time. A word is copied with __builtin_memcpy, which compilers make
// one move, so any alignment will do.

using Word = unsigned;  // four bytes on every compiler lumo is built with
constexpr unsigned WORD_BYTES = sizeof(Word), PAIR_BYTES = 2 * sizeof(Word);
static_assert(WORD_BYTES == 4, "the tests on a word take it as four bytes");
constexpr Word BLANKS = 0x20202020, EACH_BYTE_0X60 = 0x60606060, EACH_BYTE_HIGH = 0x80808080;

// True when every byte of both words lies from 0x20 up to 0x9F, so that each takes a cell:
// adding 0x60 to such a byte sets its high bit and carries nothing on. A byte below 0x20 gets
// no high bit, nor does one from 0xA0 up, which carries out and keeps less than 0x80; so the
// first byte outside the range fails the test whatever it carries on to the bytes above it,
// and its words are left to the byte-by-byte test.
static bool plain_bytes(Word first, Word second)
{
    return ((first + EACH_BYTE_0X60) & (second + EACH_BYTE_0X60) & EACH_BYTE_HIGH) ==
           EACH_BYTE_HIGH;
}

// copy_run, eight or four at a time while the bytes are plain, the rest one by one.
static unsigned copy_run_by_words(char* to, const char* from, unsigned most)
{
    const char* start = from;
    const char* end = from + most;
    for (;;) {
        Word first, second;
        while (end - from >= static_cast<int>(PAIR_BYTES)) {
            __builtin_memcpy(&first, from, WORD_BYTES);
            __builtin_memcpy(&second, from + WORD_BYTES, WORD_BYTES);
            if (!plain_bytes(first, second))
                break;
            __builtin_memcpy(to, &first, WORD_BYTES);
            __builtin_memcpy(to + WORD_BYTES, &second, WORD_BYTES);
            from += PAIR_BYTES;
            to += PAIR_BYTES;
        }
        if (end - from >= static_cast<int>(WORD_BYTES)) {
            __builtin_memcpy(&first, from, WORD_BYTES);
            if (plain_bytes(first, first)) {
                __builtin_memcpy(to, &first, WORD_BYTES);
                from += WORD_BYTES;
                to += WORD_BYTES;
            }
        }
        // A control byte, a byte from 0xA0 up, or the last few: up to a word's worth alone.
        const char* stop = end - from > static_cast<int>(WORD_BYTES) ? from + WORD_BYTES : end;
        while (from != stop && takes_cell(*from))
            *to++ = *from++;
        if (from != stop || from == end)
            return static_cast<unsigned>(from - start);
    }
}

// copy_cells, four at a time where the cells lie at least four bytes after them or apart from
// them, so that no word overlaps the one it is copied to; on x86 by the string move, which
// does the same.
static void copy_cells_by_words(char* to, const char* from, unsigned n)
{
    unsigned i = 0;
    if (to - from >= static_cast<int>(n) || from - to >= static_cast<int>(WORD_BYTES)) {
#if defined(__i386__)
        unsigned long words = n / WORD_BYTES;
        asm volatile("rep movsl\n\tmov %[rest], %%ecx\n\trep movsb"
                     : "+S"(from), "+D"(to), "+c"(words)
                     : [rest] "rm"(static_cast<unsigned long>(n % WORD_BYTES))
                     : "memory");
        return;
#else
        for (; i + WORD_BYTES <= n; i += WORD_BYTES)
            __builtin_memcpy(to + i, from + i, WORD_BYTES);
#endif
    }
    for (; i < n; i++)
        to[i] = from[i];
}

// fill_blanks, four at a time.
static void fill_blanks_by_words(char* to, unsigned n)
{
    unsigned i = 0;
    for (; i + WORD_BYTES <= n; i += WORD_BYTES)
        __builtin_memcpy(to + i, &BLANKS, WORD_BYTES);
    for (; i < n; i++)
        to[i] = ' ';
}

// A whole sequence in one go: a control sequence that one write holds whole, at bytes (its
// ESC first), made only of digits and at most one ";" before its final byte, as all of lumo's
// are, taken as the byte-by-byte reading would take it; returns its length, or 0 when that
// reading must take it.
static unsigned whole_sequence(const char* bytes, unsigned n)
{
    if (n < 3 || bytes[1] != '[')
        return 0;
    if (bytes[2] == 'K') {  // the erase before every row of a page
        erase_to_end();
        return 3;
    }
    start_numbers();
    for (unsigned i = 2; i < n && i < HELD_MAX; i++) {
        if (number_byte(bytes[i]))
            continue;
        if (!is_final(bytes[i]))
            return 0;
        if (!end_sequence(bytes[i]))
            show_as_cells(bytes, i + 1);
        return i + 1;
    }
    return 0;
}

// The late erase: lumo erases each row and then writes its text there, so only the cells the
// text leaves need blanking. The erase is carried out when the cursor's row scrolls or another
// row is erased, and before the platform is told or reads a row.
static short erased_from;  // the cells of erased_row from here on are to be blank

// Carries out the erase still waiting, if any.
static void settle_erase()
{
    if (!LATE_ERASE || erased_row < 0)
        return;
    if (erased_from < extent(erased_row))
        blank(erased_row, erased_from, columns);
    erased_row = -1;
}

// Erases the cursor's row from the cursor to its end, late.
static void erase_late()
{
    if (erased_row != row) {
        settle_erase();
        erased_row = row;
        erased_from = column;
    } else if (column < erased_from) {
        erased_from = column;
    }
}

// Notes that the cells from the cursor to column last were just written: on the row of a
// late erase they need no blanking, and the cells between the erase's start and them are
// blanked now.
static void written_over(short last)
{
    if (!LATE_ERASE || row != erased_row || last < erased_from)
        return;
    if (column > erased_from)
        blank(row, erased_from, column);
    erased_from = static_cast<short>(last + 1);
}

// Each row's blank end: from its extent on, the row is blank, so erasing it there is neither
// work nor a change. Rows past the first EXTENTS_KEPT (screens that tall are rare) are never
// known to be blank.
constexpr short EXTENTS_KEPT = 64;
static short extents[BLANK_EXTENTS ? EXTENTS_KEPT : 1];

// How far row r may hold other cells than blanks.
static short extent(short r)
{
    return BLANK_EXTENTS && r < EXTENTS_KEPT ? extents[r] : columns;
}

// Notes how far row r may now hold other cells than blanks.
static void set_extent(short r, short to)
{
    if (BLANK_EXTENTS && r < EXTENTS_KEPT)
        extents[r] = to;
}

// A page of the screen's own rows moved by one: a one-line scroll draws every row of the page
// again, all but one where it stood a row below or above. Found at the start of a write, those
// rows are moved in the cells, the platform told (it may move its screen's rows too, and copy
// only the rest), and the interpreter goes on after the last of them: so their bytes are
// compared, not copied, and none is a change. At a 386's speed in DOSBox this makes a scroll
// to the console 1.22 times one to NUL on numbered lines and 1.27 on a text like source code,
// from 1.59 and 1.80 (bench/depth.py, --source).

constexpr char PAGE_HOME[] = "\x1b[01;01H";  // the cursor home, as lumo starts every page
constexpr char ROW_ERASE[] = "\x1b[K";       // the erase before each row's text
constexpr unsigned HOME_BYTES = sizeof PAGE_HOME - 1, ERASE_BYTES = sizeof ROW_ERASE - 1;

// How many of the n bytes at a equal those at b, from the first on: on x86 by the string
// compare, four bytes at a time and then one at a time.
static unsigned same_bytes(const char* a, const char* b, unsigned n)
{
#if defined(__i386__)
    const char* start = a;
    unsigned long words = n / WORD_BYTES;
    asm("test %%ecx, %%ecx\n\t"
        "repe cmpsl\n\t"
        "je 1f\n\t"
        "sub $4, %%esi\n\t"
        "sub $4, %%edi\n\t"
        "mov $4, %%ecx\n\t"
        "jmp 2f\n"
        "1:\tmov %[rest], %%ecx\n"
        "2:\trepe cmpsb\n\t"
        "je 3f\n\t"
        "dec %%esi\n"
        "3:"
        : "+S"(a), "+D"(b), "+c"(words)
        : [rest] "rm"(static_cast<unsigned long>(n % WORD_BYTES))
        : "cc", "memory");
    // The string compare has moved a on to the first byte that differs, or past the n.
    // cppcheck-suppress duplicateExpression
    return static_cast<unsigned>(a - start);
#else
    unsigned i = 0;
    while (i < n && a[i] == b[i])
        i++;
    return i;
#endif
}

// The rows of a page found at bytes, from row first on, that each hold what the row by rows
// below holds: their count, the bytes of them taken, and the length of the last one's text.
struct SameRows {
    short count;
    unsigned taken;
    unsigned text;
};

// Finds the rows from row first on, at the n bytes there, whose bytes are an erase and the text
// that the row by rows below holds (all that is not blank of it), each but the last of them
// followed by a CR and LF.
static SameRows same_rows(const char* bytes, unsigned n, short first, short by)
{
    SameRows found = {0, 0, 0};
    const char *at = bytes, *end = bytes + n;
    const char* source = row_cells(static_cast<short>(first + by));
    for (short r = first; r < rows && r + by < rows; r++, source += columns) {
        if (end - at < static_cast<int>(ERASE_BYTES) || at[0] != ESC || at[1] != '[' ||
            at[2] != 'K')
            break;
        at += ERASE_BYTES;
        unsigned most = static_cast<unsigned>(end - at);
        if (most > static_cast<unsigned>(columns))
            most = static_cast<unsigned>(columns);
        unsigned same = same_bytes(at, source, most);
        if (same < static_cast<unsigned>(extent(static_cast<short>(r + by))))
            break;
        at += same;
        found = {static_cast<short>(found.count + 1), static_cast<unsigned>(at - bytes), same};
        if (end - at < 2 || at[0] != '\r' || at[1] != '\n')
            break;
        at += 2;
    }
    return found;
}

// Where the bytes of the page's first row end, after its CR and LF, when they are an erase and
// at most a row of bytes that take cells, so that they change that row alone; 0 otherwise.
static unsigned first_row_end(const char* bytes, unsigned n)
{
    unsigned start = HOME_BYTES + ERASE_BYTES, i = start;
    if (n < start || bytes[HOME_BYTES] != ESC || bytes[HOME_BYTES + 1] != '[' ||
        bytes[HOME_BYTES + 2] != 'K')
        return 0;
    while (i < n && i - start < static_cast<unsigned>(columns) && takes_cell(bytes[i]))
        i++;
    return i + 1 < n && bytes[i] == '\r' && bytes[i + 1] == '\n' ? i + 2 : 0;
}

// Takes a page whose rows are those of the screen moved by one, as same_rows finds them, from
// row 0 up a row or from row 1 down a row, whichever covers more; returns the bytes taken, 0
// when the page is no such one. The first row of a page moved down is read as any bytes are.
static unsigned moved_page(const char* bytes, unsigned n)
{
    if (state != TEXT || odd_cells || rows_moved || erased_row >= 0 ||
        first_changed <= last_changed || n < HOME_BYTES ||
        same_bytes(bytes, PAGE_HOME, HOME_BYTES) != HOME_BYTES)
        return 0;
    SameRows up = same_rows(bytes + HOME_BYTES, n - HOME_BYTES, 0, 1);
    SameRows down = {0, 0, 0};
    unsigned first = 0;
    if (up.count < rows - 1) {
        first = first_row_end(bytes, n);
        if (first)
            down = same_rows(bytes + first, n - first, 1, -1);
    }
    unsigned taken = 0;
    short last = 0;
    if (down.count > up.count) {
        drop_rows(down.count);
        rows_moved = static_cast<short>(-down.count);
        terminal_write(bytes, first);
        taken = first + down.taken;
        last = down.count;
        up.text = down.text;
    } else if (up.count > 0) {
        lift_rows(up.count);
        rows_moved = up.count;
        taken = HOME_BYTES + up.taken;
        last = static_cast<short>(up.count - 1);
    } else {
        return 0;
    }
    // The cursor where the last row's text leaves it.
    row = last;
    wrap_pending = up.text == static_cast<unsigned>(columns);
    column = static_cast<short>(wrap_pending ? up.text - 1 : up.text);
    return taken;
}

// --- The interface ---

bool terminal_start(char* screen_cells, unsigned count, short screen_rows, short screen_columns)
{
    if (screen_rows < 1 || screen_columns < 1 ||
        static_cast<unsigned>(screen_rows) * static_cast<unsigned>(screen_columns) > count)
        return false;
    cells = screen_cells;
    rows = screen_rows;
    columns = screen_columns;
    row = column = 0;
    wrap_pending = false;
    state = TEXT;
    erased_row = -1;
    odd_cells = false;
    rows_moved = 0;
    first_changed = rows;
    last_changed = -1;
    first_changed_column = columns;
    last_changed_column = -1;
    for (short r = 0; r < rows; r++) {
        set_extent(r, columns);
        blank(r, 0, columns);
    }
    all_changed();
    told_row = told_column = -1;
    return true;
}

void terminal_write(const char* bytes, unsigned n)
{
    unsigned i = MOVED_PAGE ? moved_page(bytes, n) : 0;
    while (i < n) {
        char byte = bytes[i];
        if (state != TEXT)
            i += in_sequence(byte);
        else if (static_cast<unsigned char>(byte) >= 0x20 ||
                 (byte != ESC && byte != '\r' &&
                  byte != '\n'))  // takes a cell: ESC first, the most met
            i += put_cells(bytes + i, n - i);
        else if (byte == ESC)
            i += escape(bytes + i, n - i);
        else
            i += new_line(bytes + i, n - i);
    }
}

TerminalChanges terminal_take_changes()
{
    settle_erase();
    TerminalChanges changes = {first_changed,
                               last_changed,
                               first_changed_column,
                               last_changed_column,
                               row != told_row || column != told_column,
                               row,
                               column,
                               rows_moved,
                               first_changed,
                               last_changed,
                               first_changed_column,
                               last_changed_column};
    if (rows_moved) {  // the box holds the rows moved too: 0 to n - 1 up, 1 to n down
        short last = static_cast<short>(rows_moved > 0 ? rows_moved - 1 : -rows_moved);
        changes.first_row = changes.first_column = 0;
        changes.last_column = static_cast<short>(columns - 1);
        if (changes.last_row < last)
            changes.last_row = last;
        rows_moved = 0;
    }
    first_changed = rows;
    last_changed = -1;
    first_changed_column = columns;
    last_changed_column = -1;
    told_row = row;
    told_column = column;
    return changes;
}

const char* terminal_row(short r)
{
    if (r == erased_row)
        settle_erase();
    return row_cells(r);
}
