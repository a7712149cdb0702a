// lumo on a real pseudo-terminal: raw keys, no echo, and the settings given back on every way out.
#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

#include "tests/bytes.h"
#include "tests/cases.h"
#include "tests/pty.h"
#include "tests/run.h"

namespace {

// A terminal running lumo on a file of 30 numbered lines, with the first page drawn.
class OnTerminal : public ::testing::Test {
protected:
    void SetUp() override { start(); }
    void TearDown() override { finish(); }

    // Starts lumo on a new terminal and waits for the first page.
    void start()
    {
        first = cases().front();
        folder = temp_folder();
        write_file(folder + "/file.txt", first.file);
        page = first.output.substr(0, first.output.size() - 4);  // all but the "<03>"
        terminal = start_on_terminal({folder + "/file.txt"});
        read_until(terminal, page);
        ASSERT_BYTES(page, terminal.seen);
    }
    // Closes the terminal and removes the file; harmless when done already.
    void finish()
    {
        close_terminal(terminal);
        if (!folder.empty())
            remove_folder(folder);
        folder.clear();
    }
    Case first;
    std::string folder, page;
    Terminal terminal;
};

TEST_F(OnTerminal, KeysArriveRawOneByteEachWithoutEcho)
{
    struct termios raw = settings_of(terminal);
    EXPECT_EQ(0u, raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN));
    EXPECT_EQ(0u, raw.c_iflag & (IXON | IXOFF | ICRNL | INLCR | IGNCR));
    EXPECT_EQ(0u, raw.c_oflag & OPOST);
    EXPECT_EQ(1, raw.c_cc[VMIN]);
    EXPECT_EQ(0, raw.c_cc[VTIME]);

    // Ctrl-Z, Ctrl-S, Ctrl-Q, Ctrl-\, Enter and a cursor key's sequence are keys like any other.
    type_keys(terminal, "\x1A\x13\x11\x1C\r\x1B[Aq\x03");
    EXPECT_EQ(0, wait_for_end(terminal));
    EXPECT_BYTES(page + "<1A><13><11><1C><0D><1B>[Aq<03>", terminal.seen);
}

TEST_F(OnTerminal, GivesTheSettingsBackOnEveryWayOut)
{
    struct {
        const char* name;
        int signal;  // sent from outside; 0 for Ctrl-C typed
        int status;
    } ways[] = {
        {"Ctrl-C", 0, 0},
        {"SIGTERM", SIGTERM, 128 + SIGTERM},
        {"SIGHUP", SIGHUP, 128 + SIGHUP},
        {"SIGINT", SIGINT, 128 + SIGINT},
        {"SIGQUIT", SIGQUIT, 128 + SIGQUIT},
    };
    for (auto& way : ways) {
        if (folder.empty())
            start();
        if (way.signal)
            kill(terminal.pid, way.signal);
        else
            type_keys(terminal, "\x03");
        EXPECT_EQ(way.status, wait_for_end(terminal)) << way.name;
        EXPECT_TRUE(same_settings(terminal.initial, settings_of(terminal))) << way.name;
        finish();
    }
}

TEST_F(OnTerminal, EndsPromptlyWhenTheTerminalHangsUp)
{
    close(terminal.master);
    terminal.master = -1;
    EXPECT_EQ(128 + SIGHUP, wait_for_end(terminal));
}

}  // namespace
