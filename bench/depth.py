#!/usr/bin/env python3
"""Measures what a one-line scroll costs at the top of the text and deep in it.

lumo runs on a 60 KB file of 45-byte numbered lines (or, --source, a text like source code:
short indented lines of many lengths and blank ones) with keys that move the cursor to the
bottom row and then scroll N lines (N = 0, 100, 900, 1000), then Ctrl-C. A scroll at the top
costs (run 100 - run 0) / 100, a scroll at depth (run 1000 - run 900) / 100, so loading, the
first page and the start-up cancel out.

  --lumo PROGRAM      on POSIX: instructions counted by valgrind --tool=callgrind, output
                      to /dev/null
  --com LUMO.COM      on DOS: all runs in one DOSBox session at cycles=fixed 3000 (the speed
  --ticks TICKS.COM   of a 386-class PC), headless, timed by TICKS.COM from the BIOS clock's
                      ticks and the timer chip's count within a tick (to a microsecond);
                      every run with output to NUL, and again to the console, in each round.
                      --com NAME=LUMO.COM again times other builds too, each in a DOSBox
                      session of its own, side by side: such as lumo.com built with fewer of
                      its terminal's speed devices (-DLUMO_TERMINAL_DEVICES=N), to see what
                      each buys

    bench/depth.py --lumo build/lumo --com build-dos/lumo.com --ticks build/bench/TICKS.COM
    bench/depth.py --source --com build-dos/lumo.com --ticks build/bench/TICKS.COM

The figures are printed, with the ratio of depth to top, and on DOS the ratio of a scroll to
the console to one to NUL; the target of each is at most 1.3."""
import argparse
import concurrent.futures
import io
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ left in bench/ by the import below
from ptybench import ROWS, CTRL_C, CTRL_X, LINE_BYTES, write_file  # the same file of lines

# Runs DOSBox headless over a folder: the configuration the DOS tests use too.
DOSBOX = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "dos", "dosbox.sh")
TIMER_HZ = 1193182  # the timer chip's rate; the BIOS clock ticks once every 65536 of its counts
TICKS_PER_DAY = 0x1800B0  # the BIOS clock goes back to 0 at midnight


SOURCE_WORDS = [b"if", b"(count", b"==", b"0)", b"return", b"value;", b"for", b"(int", b"i",
                b"=", b"0;", b"i", b"<", b"n;", b"i++)", b"{", b"}", b"static", b"const",
                b"char*", b"next", b"+=", b"buffer[i];", b"//", b"the", b"rows", b"left"]


def write_source(path, size):
    """Writes a text like source code of about size bytes, the same each time: lines of 0 to
    12 spaces of indentation and 0 to 9 words, about 30 bytes on average, one in six blank;
    returns the number of lines."""
    lines, total, n = [], 0, 0
    while total < size:
        n += 1
        if n % 6 == 0:
            line = b""
        else:
            words = [SOURCE_WORDS[(n * 7 + k * 5) % len(SOURCE_WORDS)] for k in range(n % 10)]
            line = b" " * (4 * (n % 4)) + b" ".join(words)
        lines.append(line + b"\n")
        total += len(lines[-1])
    with open(path, "wb") as out:
        out.write(b"".join(lines)[:size])
    return len(lines) - 1


def keys(scrolls):
    """The cursor to the bottom row, then scrolls one-line scrolls, then Ctrl-C."""
    return CTRL_X * (ROWS - 1) + CTRL_X * scrolls + CTRL_C


def per_scroll(cost, runs):
    """Cost per scroll at the top and at depth, from the cost of each run by its scrolls."""
    top = (cost[runs[1]] - cost[runs[0]]) / (runs[1] - runs[0])
    deep = (cost[runs[3]] - cost[runs[2]]) / (runs[3] - runs[2])
    return top, deep


def report(title, unit, top, deep, runs, out=sys.stdout):
    """One line: the cost per scroll at the top and at depth, and their ratio (at most 1.3)."""
    ratio = "%.2f (target at most 1.3)" % (deep / top) if top > 0 else "- (too short to time)"
    print("%s: %s per scroll, scrolls %d-%d %.1f, scrolls %d-%d %.1f, depth / top %s"
          % (title, unit, runs[0] + 1, runs[1], top, runs[2] + 1, runs[3], deep, ratio), file=out)


def callgrind_instructions(lumo, path, scrolls, folder):
    """The instructions one run of lumo executes under callgrind, output to /dev/null."""
    key_file = os.path.join(folder, "keys%d" % scrolls)
    with open(key_file, "wb") as out:
        out.write(keys(scrolls))
    profile = os.path.join(folder, "callgrind.out.%d" % scrolls)
    with open(key_file, "rb") as key_input, open(os.devnull, "wb") as null:
        subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + profile, lumo,
                        path], stdin=key_input, stdout=null, stderr=subprocess.DEVNULL,
                       check=True)
    with open(profile) as lines:
        return int(re.search(r"^(?:summary|totals): (\d+)", lines.read(), re.M).group(1))


def posix(args, path, runs):
    """Instructions per scroll under callgrind."""
    if not shutil.which("valgrind"):
        print("valgrind is missing: no instruction counts (apt-get install valgrind)")
        return
    with tempfile.TemporaryDirectory(prefix="lumo-depth-") as folder:
        cost = {n: callgrind_instructions(os.path.abspath(args.lumo), path, n, folder)
                for n in runs}
    for n in runs:
        print("POSIX, %4d scrolls: %d instructions" % (n, cost[n]))
    report("POSIX (callgrind)", "instructions", *per_scroll(cost, runs), runs)


def batch_lines(runs, target, name):
    """The batch lines that time each run: a tick count before the first and after each."""
    lines = ["TICKS.COM >> %s" % name]
    for n in runs:
        lines.append("LUMO.COM TEXT.TXT < K%d.KEY %s" % (n, target))
        lines.append("TICKS.COM >> %s" % name)
    return lines


def timer_counts(line):
    """The time a line of TICKS.COM's gives, in counts of the timer chip since midnight: the
    ticks, and how far into the tick the chip's count had come down from 65536; a tick whose
    interrupt was still waiting, the count just begun again, is one more."""
    ticks, count, waiting = line.split()
    into_tick = (0x10000 - int(count, 16)) & 0xFFFF
    return (int(ticks, 16) + (waiting == "1" and into_tick < 0x8000)) * 0x10000 + into_tick


def tick_times(text):
    """The milliseconds between the times of a TICKS file, one per run."""
    counts = [timer_counts(line) for line in text.splitlines() if line.strip()]
    return [((b - a) % (TICKS_PER_DAY * 0x10000)) * 1e3 / TIMER_HZ
            for a, b in zip(counts, counts[1:])]


def dos(args, path, runs, com, log):
    """Milliseconds per scroll in DOSBox, output to NUL (every round) and to the console; the
    figures written to log."""
    with tempfile.TemporaryDirectory(prefix="lumo-dos-depth-") as folder:
        shutil.copy(com, os.path.join(folder, "LUMO.COM"))
        shutil.copy(args.ticks, os.path.join(folder, "TICKS.COM"))
        shutil.copy(path, os.path.join(folder, "TEXT.TXT"))
        for n in runs:
            with open(os.path.join(folder, "K%d.KEY" % n), "wb") as out:
                out.write(keys(n))
        lines = ["@ECHO OFF", "TICKS.COM S"]
        for r in range(args.rounds):
            lines += batch_lines(runs, "> NUL", "NUL%d.LST" % r)
            if args.console:
                lines += batch_lines(runs, "", "SCREEN%d.LST" % r)
        with open(os.path.join(folder, "RUN.BAT"), "wb") as out:
            out.write(b"".join(line.encode() + b"\r\n" for line in lines))
        # The speed of a 386-class PC, over the tests' headless configuration.
        with open(os.path.join(folder, "speed.conf"), "w") as out:
            out.write("[cpu]\ncore=normal\ncputype=386\ncycles=fixed %d\n" % args.cycles)
        subprocess.run(["sh", DOSBOX, folder, str(args.timeout), "-conf",
                        os.path.join(folder, "speed.conf")], check=False)

        def read_times(name):
            try:
                with open(os.path.join(folder, name)) as timings:
                    times = tick_times(timings.read())
            except OSError:
                times = []
            if len(times) != len(runs):
                print("DOSBox did not finish the runs of %s (stopped after %d s?)"
                      % (name, args.timeout), file=log)
                return None
            return dict(zip(runs, times))

        null = medians([read_times("NUL%d.LST" % r) for r in range(args.rounds)])
        console = None
        if args.console:
            console = medians([read_times("SCREEN%d.LST" % r) for r in range(args.rounds)])
    for name, cost in (("NUL", null), ("the console", console)):
        if cost is None:
            continue
        for n in runs:
            print("DOS, %4d scrolls, output to %s: %.1f ms (median of %d)"
                  % (n, name, cost[n], args.rounds), file=log)
        report("DOS at %d cycles, output to %s" % (args.cycles, name), "ms",
               *per_scroll(cost, runs), runs, log)
    if null and console:
        top, deep = per_scroll(null, runs)
        console_top, console_deep = per_scroll(console, runs)
        print("DOS at %d cycles, a scroll to the console / to NUL: scrolls %d-%d %.2f, "
              "scrolls %d-%d %.2f (target at most 1.3)"
              % (args.cycles, runs[0] + 1, runs[1], console_top / top, runs[2] + 1, runs[3],
                 console_deep / deep), file=log)
    return null is not None and (console is not None or not args.console)


def dos_builds(args, path, runs):
    """Each lumo.com given, in DOSBox sessions side by side; their figures one build after the
    other, each headed by its name when there are several."""
    if not shutil.which("dosbox"):
        print("dosbox is missing: no DOS timings (apt-get install dosbox)")
        return True
    builds = [com.split("=", 1) if "=" in com else ["lumo.com", com] for com in args.com]

    def timed(build):
        output = io.StringIO()
        finished = dos(args, path, runs, build[1], output)
        return finished, output.getvalue()

    with concurrent.futures.ThreadPoolExecutor(len(builds)) as pool:
        results = list(pool.map(timed, builds))
    for (name, com), (_, output) in zip(builds, results):
        if len(builds) > 1:
            print("-- %s (%s)" % (name, com))
        print(output, end="")
    return all(finished for finished, _ in results)


def medians(rounds):
    """The median time of each run over the rounds; None when a round did not finish."""
    if not rounds or None in rounds:
        return None
    return {n: statistics.median(r[n] for r in rounds) for n in rounds[0]}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--lumo", help="the POSIX program, measured under callgrind")
    parser.add_argument("--com", action="append", default=[], metavar="[NAME=]LUMO.COM",
                        help="lumo.com, timed in DOSBox; again for other builds beside it")
    parser.add_argument("--ticks", help="TICKS.COM, which the DOS runs are timed with")
    parser.add_argument("--size", type=int, default=60 * 1024, help="bytes of the file")
    parser.add_argument("--source", action="store_true",
                        help="a text like source code in place of the numbered lines")
    parser.add_argument("--scrolls", type=int, nargs=4, default=[0, 100, 900, 1000],
                        metavar="N", help="the four runs: top from the first two, depth from "
                                          "the last two")
    parser.add_argument("--cycles", type=int, default=3000, help="DOSBox's fixed cycles")
    parser.add_argument("--rounds", type=int, default=1,
                        help="DOS rounds, each with output to NUL and to the console")
    parser.add_argument("--no-console", dest="console", action="store_false",
                        help="no DOS round with output to the console")
    parser.add_argument("--timeout", type=int, default=1800, help="seconds DOSBox may take")
    args = parser.parse_args()
    if args.com and not args.ticks:
        parser.error("--com needs --ticks")
    runs = args.scrolls

    with tempfile.TemporaryDirectory(prefix="lumo-depth-file-") as folder:
        path = os.path.join(folder, "text.txt")
        lines = (write_source if args.source else write_file)(path, args.size)
        if lines < ROWS + runs[3]:
            parser.error("the file has too few lines for %d scrolls" % runs[3])
        if args.source:
            print("a text like source code of %d lines (%d bytes); runs of %s scrolls"
                  % (lines, os.path.getsize(path), ", ".join(map(str, runs))))
        else:
            print("a file of %d numbered lines of %d bytes (%d bytes); runs of %s scrolls"
                  % (lines, LINE_BYTES, lines * LINE_BYTES, ", ".join(map(str, runs))))
        if args.lumo:
            posix(args, path, runs)
        if args.com and not dos_builds(args, path, runs):
            raise SystemExit(1)


if __name__ == "__main__":
    main()
