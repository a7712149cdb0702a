// Bytes looked at a word at a time: the loader and the page find the few bytes that need a
// rule among the many that do not several at a time, without leaving the freestanding core.
#ifndef LUMO_TEXT_WORDS_H
#define LUMO_TEXT_WORDS_H

// Whether the loader and the page look at a word's bytes at once. The DOS program does not:
// its segment holds the code and the text buffer together, and these scans would take a
// kilobyte of the buffer there.
#ifndef LUMO_WORD_SCAN
#define LUMO_WORD_SCAN 1
#endif
constexpr bool WORD_SCAN = LUMO_WORD_SCAN != 0;

// The machine's word: 8 bytes on 64-bit Linux, 4 on DOS and on Windows.
using Word = unsigned long;
constexpr unsigned WORD_BYTES = sizeof(Word);
constexpr Word EVERY_BYTE = ~Word{0} / 0xFF;   // 0x01 in every byte of the word
constexpr Word HIGH_BITS = EVERY_BYTE * 0x80;  // the top bit of every byte

// The word at bytes, in memory order, whatever its alignment.
inline Word load_word(const char* bytes)
{
    Word word;
    __builtin_memcpy(&word, bytes, sizeof word);
    return word;
}

// Stores the word at bytes, whatever their alignment.
inline void store_word(char* bytes, Word word)
{
    __builtin_memcpy(bytes, &word, sizeof word);
}

// Whether the word's first byte in memory is its highest, where a borrow or a carry runs
// backward in memory.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr bool HIGH_BYTE_FIRST = true;
#else
constexpr bool HIGH_BYTE_FIRST = false;
#endif

// The top bit of each byte of word that is below limit (1 to 0x80), exact up to the first
// one in memory, on either byte order; nothing here looks at the flags after it. Subtracting
// limit from every byte at once, a byte below it borrows from the next higher one, which is
// then flagged too when it equals limit: that byte comes after it in memory on little-endian,
// where the subtraction alone serves, but before it on big-endian (01 00, a space before a
// tab). There the low seven bits of each byte are added to 0x80 - limit instead, which reaches
// the byte's top bit exactly when they are limit or more and never carries out of the byte:
// every flag exact, for one operation more, which the page's every word would pay for on
// little-endian (a one-line scroll 5,502 instructions against 6,078, bench/counts.py, musl).
constexpr Word bytes_below(Word word, unsigned char limit)
{
    if constexpr (HIGH_BYTE_FIRST)
        return ~(((word & ~HIGH_BITS) + EVERY_BYTE * (0x80U - limit)) | word) & HIGH_BITS;
    return (word - EVERY_BYTE * limit) & ~word & HIGH_BITS;
}

// The top bit of each byte of word that is equal to value, exact up to the first one.
constexpr Word bytes_equal(Word word, unsigned char value)
{
    return bytes_below(word ^ (EVERY_BYTE * value), 1);
}

// The top bit of each byte of word from 0x80 up.
constexpr Word bytes_high(Word word)
{
    return word & HIGH_BITS;
}

// Where in memory the first byte flagged in flags (not 0) stands in its word, 0 up.
inline unsigned first_flagged(Word flags)
{
    if constexpr (HIGH_BYTE_FIRST)
        return static_cast<unsigned>(__builtin_clzl(flags)) / 8;
    return static_cast<unsigned>(__builtin_ctzl(flags)) / 8;
}

#endif
