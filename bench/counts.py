#!/usr/bin/env python3
"""Counts what the machine's noise cannot reach: instructions and system calls.

lumo (each build given) runs on the benchmarks' 60 KB file of 45-byte numbered lines:

  instructions (valgrind --tool=callgrind, output to /dev/null, keys from a file)
    the start   from exec to a Ctrl-C read at once: loading, the first page and the end
    a scroll    (the run of 1000 one-line scrolls less the run of none) / 1000, each run
                first moving the cursor to the bottom row, as bench/depth.py does
    the loader  the instructions of load() and all it calls (callgrind collecting inside it
                alone) per byte of the file, on that file and on a 60 KB text like source
                code (short indented lines, blank ones, braces), on which the start is
                counted too
  system calls (strace -f, in a fresh 80x25 pseudo-terminal, each viewer as ptybench.py
  drives it, under each LANG given)
    the run     from exec to the end, the quit key sent as soon as the first page is shown
    a scroll    (a run of 100 one-line scrolls less a run of none) / 100, both runs with
                the keys that prepare the scrolling (lumo's cursor to the bottom row)

Instructions and system calls are the same on every run of the same program on the same
machine (a few instructions may move with the environment's size, a few calls with the
terminal's timing, as the spread over --rounds shows); the timed figures of ptybench.py are
not. The floor and the pagers are counted beside lumo where they are installed.

    bench/counts.py --lumo lumo-musl=build-musl/lumo --floor floor=build/bench/floor --pagers"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ left in bench/ by the imports below
from ptybench import KINDS, NO_LANG, Session, command, write_file  # noqa: E402
from depth import keys  # noqa: E402  the same keys: the cursor to the bottom row, scrolls

FILE_BYTES = 61440
TRACED_SCROLLS = 100


def callgrind(program, path, key_bytes, folder):
    """The instructions one run of program executes under callgrind, output to /dev/null."""
    key_file = os.path.join(folder, "keys")
    with open(key_file, "wb") as out:
        out.write(key_bytes)
    profile = os.path.join(folder, "callgrind.out")
    with open(key_file, "rb") as key_input, open(os.devnull, "wb") as null:
        subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + profile,
                        program, path], stdin=key_input, stdout=null,
                       stderr=subprocess.DEVNULL, check=True)
    with open(profile) as lines:
        return int(re.search(r"^(?:summary|totals): (\d+)", lines.read(), re.M).group(1))


def source_lines():
    """Lines like a C++ source file's, the same on every run: functions of a few indented
    statements, loops and conditions, each after a comment, blank lines between; 25 bytes a
    line on the average."""
    state = 12345

    def pick(choices):
        nonlocal state
        state = (state * 1103515245 + 12345) % 2 ** 31
        return choices[(state >> 8) % len(choices)]

    words = [b"count", b"line", b"text", b"buffer", b"size", b"next", b"row", b"column",
             b"start", b"end", b"bytes", b"value", b"index", b"file", b"page", b"width",
             b"offset", b"result"]
    number = 0
    while True:
        number += 1
        yield b"// Returns the %s of the %s, or 0 when the %s is empty." % (
            pick(words), pick(words), pick(words))
        yield b"static unsigned %s_%d(const char* %s, unsigned %s)" % (
            pick(words), number, pick(words), pick(words))
        yield b"{"
        depth = 1
        for _ in range(pick(range(3, 12))):
            indent = b"    " * depth
            kind, first, second = pick(range(6)), pick(words), pick(words)
            if kind == 0 and depth < 3:
                yield indent + b"for (unsigned i = 0; i < %s; i++) {" % first
                depth += 1
            elif kind == 1 and depth > 1:
                depth -= 1
                yield b"    " * depth + b"}"
            elif kind == 2:
                yield indent + b"if (%s[i] == '\\n')" % first
                yield indent + b"    return %s + %d;" % (second, pick(range(100)))
            elif kind == 3:
                yield b""
            else:
                yield indent + b"%s = %s(%s, %d);" % (first, second, first, pick(range(1000)))
        while depth > 1:
            depth -= 1
            yield b"    " * depth + b"}"
        yield b"    return %s;" % pick(words)
        yield b"}"
        yield b""


def write_source(path, size):
    """Writes the text like source code, whole lines up to size bytes."""
    text = bytearray()
    for line in source_lines():
        if len(text) + len(line) + 1 > size:
            break
        text += line + b"\n"
    with open(path, "wb") as out:
        out.write(text)


def loader_instructions(program, path, folder):
    """The instructions of load() and all it calls, per byte of the file at path."""
    profile = os.path.join(folder, "callgrind.load")
    with open(os.devnull, "rb") as no_keys, open(os.devnull, "wb") as null:
        subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + profile,
                        "--collect-atstart=no", "--toggle-collect=load(char const*)",
                        program, path], stdin=no_keys, stdout=null,
                       stderr=subprocess.DEVNULL, check=True)
    with open(profile) as lines:
        count = int(re.search(r"^(?:summary|totals): (\d+)", lines.read(), re.M).group(1))
    return count / os.path.getsize(path)


def instructions(program, path, folder):
    """The instructions of the start and of one scroll."""
    start = callgrind(program, path, b"\x03", folder)
    none = callgrind(program, path, keys(0), folder)
    many = callgrind(program, path, keys(1000), folder)
    return start, (many - none) / 1000


def traced_calls(argv, kind, lang, scrolls, folder):
    """The system calls of one run under strace -f: first page, then (when scrolls is not
    None) the preparing keys and scrolls one-line scrolls, then the quit key."""
    trace = os.path.join(folder, "trace")
    strace = shutil.which("strace")
    session = Session([strace, "-f", "-qq", "-o", trace] + argv, kind, folder, lang)
    try:
        session.wait_for_all(kind.page_end)
        if scrolls is not None:
            for key, answer in kind.prepare:
                session.key(key, answer)
            for n in range(1, scrolls + 1):
                session.key(kind.scroll_key, kind.scroll_end(kind.bottom + n))
    finally:
        session.quit()
    with open(trace) as lines:
        # A call interrupted and resumed is one: its "<... resumed>" line is not counted.
        return sum(1 for line in lines if re.match(r"(\d+ +)?\w+\(", line))


def system_calls(argv, kind, lang, folder):
    """The system calls of a run that ends at its first page, and of one scroll."""
    run = traced_calls(argv, kind, lang, None, folder)
    prepared = traced_calls(argv, kind, lang, 0, folder)
    scrolled = traced_calls(argv, kind, lang, TRACED_SCROLLS, folder)
    return run, (scrolled - prepared) / TRACED_SCROLLS


def spread(values, fmt):
    """The median and, over more than one round, the range."""
    values = sorted(values)
    text = fmt % values[len(values) // 2]
    if values[0] != values[-1]:
        text += (" (" + fmt + "-" + fmt + ")") % (values[0], values[-1])
    return text


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--lumo", action="append", default=[], metavar="NAME=PROGRAM",
                        help="a lumo build to count (repeatable)")
    parser.add_argument("--floor", action="append", default=[], metavar="NAME=PROGRAM",
                        help="a build of bench/floor.c, counted beside lumo (repeatable)")
    parser.add_argument("--pagers", action="store_true",
                        help="count less and more beside lumo (their system calls)")
    parser.add_argument("--lang", action="append", metavar="LANG",
                        help="LANG for the pseudo-terminal runs (default C.UTF-8 and none)")
    parser.add_argument("--rounds", type=int, default=3,
                        help="runs under strace of each viewer (default 3)")
    args = parser.parse_args()
    langs = args.lang or ["C.UTF-8", NO_LANG]
    viewers = [(name, "lumo", os.path.abspath(program))
               for name, program in (item.split("=", 1) for item in args.lumo)]
    viewers += [(name, "floor", os.path.abspath(program))
                for name, program in (item.split("=", 1) for item in args.floor)]
    for pager in ("less", "more") if args.pagers else ():
        found = shutil.which(pager)
        if found:
            viewers.append((pager, pager, found))
        else:
            print("%s is not installed: not counted" % pager)
    with tempfile.TemporaryDirectory(prefix="lumo-counts-") as folder:
        path, source = os.path.join(folder, "text.txt"), os.path.join(folder, "source.txt")
        write_file(path, FILE_BYTES)
        write_source(source, FILE_BYTES)
        if shutil.which("valgrind"):
            for name, kind, program in viewers:
                if kind not in ("lumo", "floor"):
                    continue
                start, scroll = instructions(program, path, folder)
                print("%-12s instructions: the start %d, a one-line scroll %.0f"
                      % (name, start, scroll))
                if kind == "lumo":
                    print("%-12s instructions: the loader %.3f a byte, %.3f on source code, "
                          "the start on source code %d"
                          % (name, loader_instructions(program, path, folder),
                             loader_instructions(program, source, folder),
                             callgrind(program, source, b"\x03", folder)))
        else:
            print("valgrind is missing: no instruction counts (apt-get install valgrind)")
        if not shutil.which("strace"):
            print("strace is missing: no system-call counts (apt-get install strace)")
            return
        for lang in langs:
            for name, kind, program in viewers:
                counts = [system_calls(command(program, KINDS[kind], path), KINDS[kind], lang,
                                       folder) for _ in range(args.rounds)]
                print("%-12s system calls, LANG=%s: the run to the first page and out %s, "
                      "a one-line scroll %s" % (name, lang, spread([c[0] for c in counts], "%d"),
                                                spread([c[1] for c in counts], "%.2f")))


if __name__ == "__main__":
    main()
