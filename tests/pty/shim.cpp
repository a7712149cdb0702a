// Preloaded into lumo by the pseudo-terminal tests, to widen the gaps of its races on purpose:
// LUMO_SHIM="MOMENT,REPORTS,GO,N" names the moment, the two descriptors lumo inherits and, for
// a change of the settings, which one. At the moment the shim writes a byte to REPORTS and
// holds lumo until a byte comes from GO, so that what the test does meanwhile falls exactly
// there, every run:
//   first_look        just before lumo first looks at its terminal's foreground (its first
//                     tcgetpgrp)
//   first_key_wait    just before lumo first waits for a key (a read of standard input, or a
//                     pselect on it)
//   found_background  just after lumo first finds itself in the background of its terminal
//                     (a tcgetpgrp that answers another group)
//   before_setting    just before lumo's Nth tcsetattr
//   after_setting     just after it
//   settings          no hold: each tcsetattr reported as it is made, 'c' for settings that
//                     echo (cooked), 'l' for raw keys that still signal (loading), 'k' for keys
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

namespace {

enum class Moment {
    none,
    first_look,
    first_key_wait,
    found_background,
    before_setting,
    after_setting,
    settings
};

struct Setting {
    Moment moment = Moment::none;
    int reports = -1, go = -1;
    int nth = 0;        // which tcsetattr, from 1
    int settings = 0;   // how many tcsetattr calls lumo has made
    bool done = false;  // the hold has been made: one a run
};

// The shim's setting, read once from LUMO_SHIM.
Setting& setting()
{
    static Setting found = [] {
        Setting read_one;
        const char* text = std::getenv("LUMO_SHIM");
        if (!text)
            return read_one;
        const char* names[] = {"first_look",     "first_key_wait", "found_background",
                               "before_setting", "after_setting",  "settings"};
        for (int i = 0; i < 6; i++)
            if (std::strncmp(text, names[i], std::strlen(names[i])) == 0)
                read_one.moment = static_cast<Moment>(i + 1);
        // The numbers after the name, each after a comma.
        const char* at = std::strchr(text, ',');
        auto next = [&at] {
            char* end = nullptr;
            int number = at ? static_cast<int>(std::strtol(at + 1, &end, 10)) : -1;
            at = end && *end == ',' ? end : nullptr;
            return number;
        };
        read_one.reports = next();
        read_one.go = next();
        read_one.nth = next();
        return read_one;
    }();
    return found;
}

// The C library's own function of that name.
template <typename Function>
Function real(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

using Read = ssize_t (*)(int, void*, size_t);
using Write = ssize_t (*)(int, const void*, size_t);

// Reports the byte to the test.
void report(char byte)
{
    static Write write_real = real<Write>("write");
    while (write_real(setting().reports, &byte, 1) < 0 && errno == EINTR) {
    }
}

// Holds lumo at the moment, once a run, until the test lets it go on; a signal that comes
// meanwhile is handled here, as it would be just before the call that follows.
void hold_at(Moment moment)
{
    Setting& s = setting();
    if (s.moment != moment || s.done)
        return;
    s.done = true;
    int saved_errno = errno;
    report('h');
    static Read read_real = real<Read>("read");
    char byte;
    while (read_real(s.go, &byte, 1) < 0 && errno == EINTR) {
    }
    errno = saved_errno;
}

}  // namespace

// The C library's own parameter names are reserved ones, so these use their own:
// NOLINTBEGIN(readability-inconsistent-declaration-parameter-name)

extern "C" ssize_t read(int fd, void* bytes, size_t n)
{
    static Read read_real = real<Read>("read");
    if (fd == STDIN_FILENO)
        hold_at(Moment::first_key_wait);
    return read_real(fd, bytes, n);
}

extern "C" int pselect(int n, fd_set* in, fd_set* out, fd_set* failed,
                       const struct timespec* timeout, const sigset_t* mask)
{
    using Pselect =
        int (*)(int, fd_set*, fd_set*, fd_set*, const struct timespec*, const sigset_t*);
    static Pselect pselect_real = real<Pselect>("pselect");
    if (in && FD_ISSET(STDIN_FILENO, in))
        hold_at(Moment::first_key_wait);
    return pselect_real(n, in, out, failed, timeout, mask);
}

extern "C" pid_t tcgetpgrp(int fd)
{
    using Tcgetpgrp = pid_t (*)(int);
    static Tcgetpgrp tcgetpgrp_real = real<Tcgetpgrp>("tcgetpgrp");
    hold_at(Moment::first_look);
    pid_t foreground = tcgetpgrp_real(fd);
    if (foreground >= 0 && foreground != getpgrp())
        hold_at(Moment::found_background);
    return foreground;
}

extern "C" int tcsetattr(int fd, int when, const struct termios* settings)
{
    using Tcsetattr = int (*)(int, int, const struct termios*);
    static Tcsetattr tcsetattr_real = real<Tcsetattr>("tcsetattr");
    bool nth = ++setting().settings == setting().nth;
    if (nth)
        hold_at(Moment::before_setting);
    int result = tcsetattr_real(fd, when, settings);
    if (nth)
        hold_at(Moment::after_setting);
    if (setting().moment == Moment::settings) {
        int saved_errno = errno;
        report((settings->c_lflag & ECHO) ? 'c' : (settings->c_lflag & ISIG) ? 'l' : 'k');
        errno = saved_errno;
    }
    return result;
}

// NOLINTEND(readability-inconsistent-declaration-parameter-name)
