#!/usr/bin/env python3
"""Counts the console calls lumo.exe makes per key in wine's own console.

tests/wine/wine.sh cross-builds lumo.exe and the tests' console_host, makes a wine prefix and
starts a private X server; console_host then runs lumo.exe in a console of its own with wine's
relay trace switched on for lumo.exe alone (not for the host or the console) and types the
keys. Every call lumo.exe makes into KERNEL32 is in the trace; the console's, and ReadFile
and WriteFile, are counted by name. A run that moves the cursor to the bottom row and ends with Ctrl-C is the base; a run
with SCROLLS more Ctrl-X costs the base plus SCROLLS scrolls, a run with ECHOES letters typed
the base plus ECHOES echoes, so start-up, the first page and the end cancel out. Each key is
typed once lumo.exe has read the one before, its events (Ctrl down, the key down and up, Ctrl
up) in one write; from a real keyboard the key's release comes later, one more read.

    bench/winecalls.py [--work build-bench-win] [--scrolls 100] [--echoes 50] [--lumo EXE]

The figures are printed per key, each console function apart; the target is at most 2 calls
for a scroll (the key's read, the rows' write) and at most 3 for an echo (and the cursor).
lumo.exe looks at the console's window only after an input event that is not a key, so no
key of these runs costs a look."""
import argparse
import collections
import os
import re
import shutil
import subprocess
import sys

sys.dont_write_bytecode = True  # no __pycache__ left in bench/ by the import below
from ptybench import ROWS, CTRL_C, CTRL_X, write_file  # the same file of lines

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WINE_SH = os.path.join(SOURCE, "tests", "wine", "wine.sh")
# The console's own functions, and the file functions that also read and write a console.
CALL = re.compile(rb"^[0-9a-f]+:Call KERNEL32\.(\w*Console\w*|ReadFile|WriteFile)\(")


def wine_sh(work, *arguments, **run):
    """One step of the wine tests' script, which knows the prefix and the X server."""
    return subprocess.run(["bash", WINE_SH, arguments[0], work] + list(arguments[1:]), **run)


def console_calls(work, folder, name, keys):
    """The console calls of one run of lumo.exe on the file with the keys, by function."""
    key_file = os.path.join(folder, name + ".keys")
    with open(key_file, "wb") as out:
        out.write(keys)
    trace = os.path.join(folder, name + ".trace")
    with open(trace, "wb") as err, open(os.devnull, "wb") as null:
        wine_sh(work, "run", "sh", "-c", 'cd "$0" && exec wine console_host.exe --env '
                "WINEDEBUG=+relay --paced \"$1\" lumo.exe lines.txt", folder, name + ".keys",
                stdout=null, stderr=err, check=True)
    counts = collections.Counter()
    with open(trace, "rb") as lines:
        for line in lines:
            match = CALL.match(line)
            if match:
                counts[match.group(1).decode()] += 1
    return counts


def per_key(base, run, keys):
    """The calls of the run beyond the base's, per key, each function apart and in all."""
    names = sorted(set(base) | set(run))
    each = {name: (run[name] - base[name]) / keys for name in names if run[name] != base[name]}
    return each, sum(each.values())


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--work", default=os.path.join(SOURCE, "build-bench-win"))
    parser.add_argument("--scrolls", type=int, default=100)
    parser.add_argument("--echoes", type=int, default=50)
    parser.add_argument("--lumo", help="count this lumo.exe instead of the one built (a before)")
    args = parser.parse_args()
    work = os.path.abspath(args.work)
    started = wine_sh(work, "start", SOURCE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if started.returncode != 0:
        sys.stdout.write(started.stdout.decode(errors="replace"))
        print("the cross-build, the prefix or the X server could not be had: no count")
        return 0 if started.returncode == 77 else 1
    try:
        folder = os.path.join(work, "calls")
        os.makedirs(folder, exist_ok=True)
        shutil.copy(os.path.join(work, "build", "console_host.exe"), folder)
        shutil.copy(args.lumo or os.path.join(work, "build", "lumo.exe"),
                    os.path.join(folder, "lumo.exe"))
        lines = write_file(os.path.join(folder, "lines.txt"), 60000)
        print("a file of %d numbered lines; %d scrolls, %d letters echoed"
              % (lines, args.scrolls, args.echoes))
        bottom = CTRL_X * (ROWS - 1)
        base = console_calls(work, folder, "base", bottom + CTRL_C)
        scrolls = console_calls(work, folder, "scrolls", bottom + CTRL_X * args.scrolls + CTRL_C)
        echoes = console_calls(work, folder, "echoes", bottom + b"a" * args.echoes + CTRL_C)
        print("the base run (first page, %d moves down, Ctrl-C): %s"
              % (ROWS - 1, ", ".join("%s %d" % item for item in sorted(base.items()))))
        for title, run, keys, target in (("scroll", scrolls, args.scrolls, 2),
                                         ("echo", echoes, args.echoes, 3)):
            each, total = per_key(base, run, keys)
            print("console calls per %s: %.2f (target at most %d): %s"
                  % (title, total, target,
                     ", ".join("%s %.2f" % item for item in sorted(each.items()))))
    finally:
        wine_sh(work, "stop")
    return 0


if __name__ == "__main__":
    sys.exit(main())
