// The tests of a word's bytes at once: each flag exact up to the first, on either byte order,
// wherever the bytes stand in the word.
#include <gtest/gtest.h>

#include <string>

#include "text/words.h"

namespace {

// The word of bytes in memory order.
Word word_of(const std::string& bytes)
{
    return load_word(bytes.data());
}

// The flags a byte-by-byte look gives, 0x80 at each byte that holds, up to the first one in
// memory: the bytes after it are left out of flags and of the mask that says which count.
struct Flags {
    Word flags, mask;
};
Flags flags_of(const std::string& bytes, bool (*holds)(unsigned char, unsigned char),
               unsigned char limit)
{
    std::string flags(bytes.size(), '\0'), mask(bytes.size(), '\0');
    for (size_t i = 0; i < bytes.size(); i++) {
        mask[i] = '\xFF';
        if (holds(static_cast<unsigned char>(bytes[i]), limit)) {
            flags[i] = '\x80';
            break;
        }
    }
    return {word_of(flags), word_of(mask)};
}

bool below(unsigned char byte, unsigned char limit)
{
    return byte < limit;
}

bool equal(unsigned char byte, unsigned char value)
{
    return byte == value;
}

bool high(unsigned char byte, unsigned char /*unused*/)
{
    return byte >= 0x80;
}

TEST(Words, FlagTheFirstByteBelowALimitOrEqualToAValueExactly)
{
    // A byte that holds is put before and after one that just fails, in a word of a third
    // byte, at every offset: a borrow from the byte that holds must not flag the byte before
    // it in memory, which is the higher one on big-endian, nor the first flag come early.
    struct Case {
        const char* name;
        bool equal;  // bytes_equal(word, limit) rather than bytes_below(word, limit)
        unsigned char limit, holds, fails, filler;
    } const cases[] = {
        {"01 and 00, below 1", false, 1, 0x00, 0x01, 'a'},
        {"01 and 00, equal to 00", true, 0x00, 0x00, 0x01, 'a'},
        {"0B and 0A, equal to 0A", true, 0x0A, 0x0A, 0x0B, 'a'},
        {"a space and a tab, below 20", false, 0x20, '\t', ' ', 'a'},
        {"a tab among spaces, below 20", false, 0x20, '\t', ' ', ' '},
        {"~ and 7F, equal to 7F", true, 0x7F, 0x7F, '~', 'a'},
        {"1B and 1A, below 1B", false, 0x1B, 0x1A, 0x1B, 0x1B},
        {"80 and 7F, below 80", false, 0x80, 0x7F, 0x80, 0xFF},
        {"81 and 80, equal to 80", true, 0x80, 0x80, 0x81, 'a'},
        {"00 and FF, equal to FF", true, 0xFF, 0xFF, 0x00, 0xFE},
    };
    for (const Case& c : cases) {
        auto holds = c.equal ? equal : below;
        for (unsigned at = 0; at + 1 < WORD_BYTES; at++) {
            for (bool holding_first : {false, true}) {
                std::string bytes(WORD_BYTES, static_cast<char>(c.filler));
                bytes[at] = static_cast<char>(holding_first ? c.holds : c.fails);
                bytes[at + 1] = static_cast<char>(holding_first ? c.fails : c.holds);
                Word word = word_of(bytes);
                Word flags = c.equal ? bytes_equal(word, c.limit) : bytes_below(word, c.limit);
                std::string what = std::string(c.name) + ", at " + std::to_string(at) +
                                   (holding_first ? ", holding first" : ", failing first");
                Flags expected = flags_of(bytes, holds, c.limit);
                EXPECT_EQ(expected.flags, flags & expected.mask) << what;
                EXPECT_EQ(holding_first ? at : at + 1, first_flagged(flags)) << what;
            }
        }
    }
}

TEST(Words, FlagTheHighBytesAndFindTheFirstFlagInMemoryOrder)
{
    for (unsigned at = 0; at < WORD_BYTES; at++) {
        std::string bytes(WORD_BYTES, '\x7F');
        bytes[at] = '\x80';
        if (at + 1 < WORD_BYTES)
            bytes[at + 1] = '\xFF';
        Word flags = bytes_high(word_of(bytes));
        EXPECT_EQ(flags_of(bytes, high, 0).flags, flags & flags_of(bytes, high, 0).mask) << at;
        EXPECT_EQ(at, first_flagged(flags)) << at;
    }
}

}  // namespace
