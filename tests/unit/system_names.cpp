// Compiled, never run: lumo's headers after the system headers that a platform file or a
// test may include before them. A name of lumo's that a system header takes as a macro
// (LINE_MAX of <climits>, KEY_END of <curses.h>) breaks the build of this file.
#include <cerrno>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <langinfo.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/param.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#if __has_include(<curses.h>)
#include <curses.h>
#endif

#include "control/control.h"
#include "output/output.h"
#include "platform/locale_name.h"
#include "platform/platform.h"
#include "platform/win_keys.h"
#include "screen/screen.h"
#include "screen/sequences.h"
#include "terminal/terminal.h"
#include "text/text.h"
