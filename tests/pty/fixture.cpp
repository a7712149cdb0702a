// What the pseudo-terminal tests share.
#include "tests/pty/fixture.h"

#include <csignal>

#include "tests/lib/bytes.h"
#include "tests/lib/cases.h"
#include "tests/lib/run.h"

void InFolder::SetUp()
{
    folder = temp_folder();
}

void InFolder::TearDown()
{
    remove_folder(folder);
}

FirstCase first_case()
{
    Case first = cases().front();
    std::string page = first.output.substr(0, first.output.size() - 4);
    return {first.file, page, page.substr(CUP(0, 0).size() + ED.size())};
}

std::string through_onlcr(const std::string& bytes)
{
    std::string shown;
    for (char byte : bytes)
        shown += byte == '\n' ? std::string("\r\n") : std::string(1, byte);
    return shown;
}

int lumo_sigrtmin()
{
#ifdef LUMO_SIGRTMIN
    return LUMO_SIGRTMIN;
#else
    return SIGRTMIN;
#endif
}
