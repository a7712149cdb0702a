// What the pseudo-terminal tests share: a folder of each test's own, and the first case of the
// table, whose file most of them view.
#ifndef LUMO_TESTS_PTY_FIXTURE_H
#define LUMO_TESTS_PTY_FIXTURE_H

#include <gtest/gtest.h>

#include <string>

// A test with a folder of its own for its files, made before it and removed after it however
// it ends.
class InFolder : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    std::string folder;
};

// The first case of the table: its file and page.
struct FirstCase {
    std::string file, page, redraw;  // page: all but the "<03>"; redraw: show() alone
};
FirstCase first_case();

// Output as a terminal in its default settings passes it on (ONLCR): each LF becomes CR LF.
std::string through_onlcr(const std::string& bytes);

// The lowest real-time signal that lumo's C library lets it catch: the tests' own C library's
// SIGRTMIN, unless the build says lumo's differs (musl keeps 32 to 34 for itself, glibc 32
// and 33).
int lumo_sigrtmin();

#endif
