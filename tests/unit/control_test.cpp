// The movement keys and the key loop: what each key writes and how the view changes.
#include <gtest/gtest.h>

#include "control/control.h"
#include "output/output.h"
#include "platform/platform.h"
#include "screen/screen.h"
#include "tests/lib/bytes.h"
#include "tests/lib/pages.h"
#include "tests/unit/fake_console.h"
#include "text/text.h"

namespace {

// A text of n numbered lines.
void set_text(int n)
{
    fake::use_text(file_of(numbered(n)));
}

// The redraw of the text from set_text(40) from line first, cursor back at (cy, cx).
std::string page_at(int first, int cy, int cx)
{
    return drawn_page(numbered(40), first) + CUP(cy, cx);
}

struct View {
    short cury, curx, scry, scrx;
    bool operator==(const View& o) const
    {
        return cury == o.cury && curx == o.curx && scry == o.scry && scrx == o.scrx;
    }
};

std::ostream& operator<<(std::ostream& os, const View& v)
{
    return os << "cury " << v.cury << " curx " << v.curx << " scry " << v.scry << " scrx "
              << v.scrx;
}

struct MoveCase {
    const char* name;
    void (*move)();
    View before, after;
    std::string bytes;  // "page" stands for a redraw at the new view
};

TEST(Movement, MovesTheCursorOrScrollsAtTheEdge)
{
    MoveCase cases[] = {
        {"up", move_up, {5, 3, 0, 0}, {4, 3, 0, 0}, CUU},
        {"up at the top scrolls", move_up, {0, 3, 7, 0}, {0, 3, 6, 0}, "page"},
        {"up at the top of the text: nothing", move_up, {0, 3, 0, 0}, {0, 3, 0, 0}, ""},
        {"down", move_down, {23, 3, 0, 0}, {24, 3, 0, 0}, CUD},
        {"down at the bottom scrolls", move_down, {24, 3, 0, 0}, {24, 3, 1, 0}, "page"},
        {"down stops at scry 32767", move_down, {24, 3, 32767, 0}, {24, 3, 32767, 0}, ""},
        {"left", move_left, {2, 1, 0, 0}, {2, 0, 0, 0}, CUB},
        {"left at the first column scrolls", move_left, {2, 0, 0, 48}, {2, 0, 0, 47}, "page"},
        {"left at text column 0: nothing", move_left, {2, 0, 0, 0}, {2, 0, 0, 0}, ""},
        {"right", move_right, {2, 78, 0, 0}, {2, 79, 0, 0}, CUF},
        {"right at the last column scrolls", move_right, {2, 79, 0, 47}, {2, 79, 0, 48}, "page"},
        {"right at text column 127: nothing", move_right, {2, 79, 0, 48}, {2, 79, 0, 48}, ""},
    };
    for (auto& c : cases) {
        fake::reset();
        set_text(40);
        cury = c.before.cury, curx = c.before.curx, scry = c.before.scry, scrx = c.before.scrx;
        c.move();
        out_flush();
        View after = {cury, curx, scry, scrx};
        EXPECT_EQ(c.after, after) << c.name;
        std::string expected = c.bytes == "page"
                                   ? drawn_page(numbered(40), c.after.scry, c.after.scrx) +
                                         CUP(c.after.cury, c.after.curx)
                                   : c.bytes;
        EXPECT_BYTES(expected, fake::output) << c.name;
    }
}

// Runs the key loop over further keys and returns all it wrote since the last reset.
std::string run_keys(const std::vector<short>& keys)
{
    fake::keys.insert(fake::keys.end(), keys.begin(), keys.end());
    keyloop();
    return fake::output;
}

TEST(Movement, WalksToEveryEdgeAndScrollsAsFarAsTheViewGoes)
{
    fake::reset();
    set_text(40);
    // 24 presses of Ctrl-X reach the bottom row; the 25th shows lines 1 to 25.
    std::vector<short> down(25, CTRL_X);
    std::string expected;
    for (int i = 0; i < 24; i++)
        expected += CUD;
    EXPECT_BYTES(expected + page_at(1, 24, 0), run_keys(down));

    // 79 presses of Ctrl-D reach column 79; 48 more scroll; the next does nothing.
    fake::reset();
    set_text(40);
    run_keys(std::vector<short>(79 + 48, CTRL_D));
    EXPECT_EQ((View{0, 79, 0, 48}), (View{cury, curx, scry, scrx}));
    fake::output.clear();
    EXPECT_EQ("", run_keys({CTRL_D}));
}

TEST(Movement, ScrollsPastTheEndOfTheTextAndBack)
{
    fake::reset();
    set_text(10);
    cury = 24;
    EXPECT_BYTES(drawn_page(numbered(10), 1) + CUP(24, 0), run_keys({CTRL_X}));
    EXPECT_EQ(1, scry);
    fake::output.clear();
    cury = 0;
    run_keys({CTRL_W});
    EXPECT_EQ(0, scry);
}

TEST(KeyLoop, ShowsEveryOtherKeyAndEndsAfterCtrlC)
{
    struct {
        const char* name;
        std::vector<short> keys;
        std::string bytes;
        short cury = 0;
    } cases[] = {
        {"printable keys as themselves", {'a', ' ', '~', CTRL_C}, "a ~<03>"},
        {"control and upper codes as hex",
         {27, 127, 255, 9, 13, 0, CTRL_C},
         "<1B><7F><FF><09><0D><00><03>"},
        {"keys after Ctrl-C are not read", {CTRL_C, 'a'}, "<03>"},
        {"a two-code cursor key: 0 then its scan code", {0, 72, CTRL_C}, "<00>H<03>"},
        {"a second code of 24 moves down", {0, CTRL_X, CTRL_C}, "<00>" + CUD + "<03>", 1},
        {"a second code of 3 ends the loop", {0, CTRL_C, 'a'}, "<00><03>"},
        {"the end of key input ends the loop quietly", {'a', 'b'}, "ab"},
        {"a redraw request draws the page", {KEY_REDRAW, CTRL_C}, page_at(0, 0, 0) + "<03>"},
    };
    for (auto& c : cases) {
        fake::reset();
        set_text(40);
        EXPECT_BYTES(c.bytes, run_keys(c.keys)) << c.name;
        EXPECT_EQ((View{c.cury, 0, 0, 0}), (View{cury, curx, scry, scrx})) << c.name;
    }
}

TEST(KeyLoop, MovesFromTheLogicalCursorNotTheEchoedOne)
{
    // An echo moves the console's cursor but not curx: Ctrl-A then moves back from curx.
    fake::reset();
    set_text(40);
    curx = 5;
    EXPECT_BYTES("x" + CUB, run_keys({'x', CTRL_A}));
    EXPECT_EQ(4, curx);
}

TEST(KeyLoop, WritesEachKeysOutputInOneWrite)
{
    fake::reset();
    set_text(40);
    cury = 24;
    run_keys(
        {'a', CTRL_X, 27, CTRL_W, CTRL_C});  // an echo, a redraw, a code, a cursor move, Ctrl-C
    EXPECT_EQ(5, fake::writes);
}

// What the console's size is while some keys are read, and what lumo writes for them.
struct Stage {
    ConsoleSize size;
    std::vector<short> keys;
    std::string bytes;
};

// The screen drawn at the start at the first stage's size, then each stage's keys read at its
// size (a redraw request is what a resize brings): below 80x25 the message stands alone, the
// keys change the view unseen and Ctrl-C ends quietly; at 80x25 or more, or at no size, the page
// comes back on a cleared screen as the view gives it.
TEST(KeyLoop, ShowsTheSizeMessageInThePagesPlaceWhileTheConsoleIsTooSmall)
{
    const ConsoleSize fits = {25, 80}, short_row = {24, 80}, narrow = {25, 79}, none = {0, 0};
    std::string first = first_page(numbered(40));
    std::string message = CUP(0, 0) + ED + TOO_SMALL;  // the screen cleared, the message alone
    struct {
        const char* name;
        std::vector<Stage> stages;
        View view;
    } const cases[] = {
        {"shrunk a row, keys, grown back: the page afresh, the cursor three rows down",
         {{fits, {}, first},
          {short_row, {KEY_REDRAW}, message},
          {short_row, {CTRL_X, CTRL_X, CTRL_X, 'a'}, ""},
          {fits, {KEY_REDRAW}, CUP(0, 0) + ED + page_at(0, 3, 0)}},
         {3, 0, 0, 0}},
        {"shrunk a column, scrolled past the right edge, grown larger",
         {{fits, {}, first},
          {narrow, {KEY_REDRAW}, message},
          {narrow, std::vector<short>(80, CTRL_D), ""},
          {{30, 100}, {KEY_REDRAW}, CUP(0, 0) + ED + drawn_page(numbered(40), 0, 1) + CUP(0, 79)}},
         {0, 79, 0, 1}},
        {"Ctrl-C while too small ends without a word, the keys after it unread",
         {{fits, {}, first}, {short_row, {KEY_REDRAW, CTRL_C, 'b'}, message}},
         {0, 0, 0, 0}},
        {"each redraw while too small writes the message again, smaller or not",
         {{short_row, {}, message},
          {{20, 60}, {KEY_REDRAW}, message},
          {{20, 60}, {KEY_REDRAW}, message}},
         {0, 0, 0, 0}},
        {"a size that becomes unknown is drawn on as before",
         {{fits, {}, first},
          {none, {KEY_REDRAW}, page_at(0, 0, 0)},
          {short_row, {KEY_REDRAW}, message},
          {none, {KEY_REDRAW, CTRL_X}, CUP(0, 0) + ED + page_at(0, 0, 0) + CUD}},
         {1, 0, 0, 0}},
        {"a size that stays large enough redraws the page over itself",
         {{fits, {}, first}, {{30, 100}, {KEY_REDRAW, 'a'}, page_at(0, 0, 0) + "a"}},
         {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        fake::reset();
        set_text(40);
        fake::size = c.stages.front().size;
        EXPECT_BYTES(c.stages.front().bytes, fake::written(draw_screen)) << c.name;
        for (size_t i = 1; i < c.stages.size(); i++) {
            fake::size = c.stages[i].size;
            fake::output.clear();
            EXPECT_BYTES(c.stages[i].bytes, run_keys(c.stages[i].keys))
                << c.name << ", stage " << i;
        }
        EXPECT_EQ(c.view, (View{cury, curx, scry, scrx})) << c.name;
    }
}

}  // namespace

// A console runs lumo when it holds 25 rows of 80 columns, or when it tells no size at all.
TEST(PageFits, OnlyWhereThePageCanBeShown)
{
    struct Case {
        ConsoleSize size;
        bool fits;
    };
    const Case cases[] = {
        {{25, 80}, true},  {{50, 132}, true}, {{43, 80}, true},       {{24, 80}, false},
        {{25, 79}, false}, {{25, 40}, false}, {{1, 1}, false},        {{0, 0}, true},
        {{0, 40}, true},   {{24, 0}, true},   {{65535, 65535}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(page_fits(c.size), c.fits) << c.size.rows << "x" << c.size.columns;
}
