// Scrolling over the whole text and past its end: every redraw the same bytes as the page
// drawn from scratch, whichever way and however far the view moved before it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/control.h"
#include "output/output.h"
#include "screen/screen.h"
#include "tests/lib/bytes.h"
#include "tests/lib/pages.h"
#include "tests/unit/fake_console.h"
#include "text/text.h"

namespace {

// Lines of many lengths: empty ones, short ones, ones wider than the screen, up to 125
// characters, so that loading them splits none.
std::vector<std::string> varied_lines(int count, char letter)
{
    std::vector<std::string> lines;
    for (int i = 0; i < count; i++) {
        int length = (i * 37 + 11) % 126;  // 0 to 125
        std::string line = std::to_string(i) + letter;
        line.resize(static_cast<size_t>(length > 0 ? length : 0), letter);
        lines.push_back(i % 9 == 4 ? "" : line);
    }
    return lines;
}

// The redraw at the current view worked out from the lines alone, the cursor back in place.
std::string drawn_from_scratch(const std::vector<std::string>& lines)
{
    return drawn_page(lines, scry, scrx) + CUP(cury, curx);
}

// Scrolls with the movement keys from the top to lines_past the end and back, checking
// every key's output against the page drawn from scratch, or against the cursor move.
void walk_down_and_up(const std::vector<std::string>& lines, int lines_past)
{
    int deepest = static_cast<int>(lines.size()) + lines_past;
    for (int i = 0; i < 24; i++)
        ASSERT_BYTES(CUD, fake::written(move_down));
    while (scry < deepest) {
        std::string bytes = fake::written(move_down);
        ASSERT_BYTES(drawn_from_scratch(lines), bytes) << "down to scry " << scry;
    }
    for (int i = 0; i < 24; i++)
        ASSERT_BYTES(CUU, fake::written(move_up));
    while (scry > 0) {
        std::string bytes = fake::written(move_up);
        ASSERT_BYTES(drawn_from_scratch(lines), bytes) << "up to scry " << scry;
    }
}

TEST(Scroll, EveryRedrawDownAndUpAndPastTheEndIsThePageDrawnFromScratch)
{
    fake::reset();
    std::vector<std::string> lines = varied_lines(90, 'a');
    fake::use_text(file_of(lines));
    walk_down_and_up(lines, 6);

    // The same walk seen further right: short lines leave their rows empty.
    fake::reset();
    fake::use_text(file_of(lines));
    scrx = 48;
    walk_down_and_up(lines, 2);

    // Jumps of any length either way, as when the view is set directly.
    cury = 24, scrx = 0;
    for (int to : {60, 3, 89, 90, 91, 120, 64, 65, 64, 0, 100, 1, 89}) {
        scry = static_cast<short>(to);
        fake::output.clear();
        show();
        out_flush();
        ASSERT_BYTES(drawn_from_scratch(lines), fake::output) << "jump to scry " << scry;
    }
}

TEST(Scroll, ANewTextIsDrawnFromItsOwnLines)
{
    // Two texts loaded one after the other into a buffer of the same size, most likely at
    // the same address: the second is drawn from its own lines, not from where the first
    // one's lines were.
    fake::reset();
    std::vector<std::string> first = varied_lines(80, 'a'), second = varied_lines(70, 'b');
    second.erase(second.begin(), second.begin() + 3);
    fake::files["first"] = file_of(first);
    fake::files["second"] = file_of(second);
    load("first");
    cury = 24;
    for (scry = 0; scry <= 50; scry++)
        show();
    load("second");
    out_flush();
    for (int to : {50, 49, 51, 0}) {
        scry = static_cast<short>(to);
        fake::output.clear();
        show();
        out_flush();
        ASSERT_BYTES(drawn_from_scratch(second), fake::output) << "scry " << scry;
    }
}

}  // namespace
