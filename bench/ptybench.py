#!/usr/bin/env python3
"""Runs lumo, the floor and the pagers people use side by side, each in a fresh 80x25
pseudo-terminal (TERM=xterm) on the same generated file of numbered lines, interleaved round
by round, and prints per viewer the median and spread over the rounds, and lumo's ratios to
the others, of: the time from the start until the first page is on the screen (the median of
a few starts per round); the round trip of a one-line scroll; the CPU time (user and system)
per scroll key over the first keys of a run and over its last keys, deep in the text; the
peak memory (VmHWM); and the read, write and other system calls per scroll key (strace,
counted over the scrolling phase only), and every system call of a run that ends at its first
page, from the exec to the end. Every viewer is measured under each LANG given
(by default LANG=C.UTF-8, as users have it, and no LANG at all), the figures of each LANG
apart. Each lumo build's program file is given in bytes, as built and stripped.

    bench/ptybench.py --viewer lumo=lumo:build/lumo --viewer floor=floor:build/bench/floor --pagers

How each is driven, one line per scroll key:
  lumo   the cursor first goes to the bottom row (24 Ctrl-X); then each Ctrl-X scrolls one
         line and redraws the page; Ctrl-C ends it
  floor  each key writes the next line below the page; Ctrl-C ends it
  less   LESS="" (its defaults), LESSHISTFILE=- and HOME an empty folder, so no init or
         history file; Ctrl-E scrolls one line; q ends it
  more   MORE unset; Enter scrolls one line; q ends it
  vim    vim -u NONE -i NONE -n -R (no vimrc, no viminfo, no swap file, read-only); Ctrl-E
         scrolls one line; :q Enter ends it

Every key is sent only after the answer to the one before is complete and a fixed pause
has passed, the same for every viewer."""
import argparse
import collections
import fcntl
import os
import platform
import re
import select
import shutil
import statistics
import struct
import subprocess
import tempfile
import termios
import time

ROWS, COLUMNS = 25, 80
CTRL_X, CTRL_C, CTRL_E = b"\x18", b"\x03", b"\x05"
LINE_BYTES = 45
NO_LANG = "none"  # the --lang value that leaves LANG out of the environment


def numbered_line(n):
    """Line n of the generated file without its newline, 44 bytes (the core bench's too)."""
    return b"%06d the quick brown fox jumps over the la" % n


def write_file(path, size):
    """Writes the file of numbered lines, about size bytes; returns the number of lines."""
    count = size // LINE_BYTES
    with open(path, "wb") as out:
        out.write(b"".join(numbered_line(n) + b"\n" for n in range(1, count + 1)))
    return count


class Kind:
    """How a kind of viewer is driven: its options and environment, what ends its first page,
    the scroll key and what ends the answer to it, and the key that ends it. Each end is a
    list of markers that arrive in that order."""

    def __init__(self, page_end, bottom, scroll_key, scroll_end, quit_key, options=(),
                 env=None, prepare=()):
        self.page_end = page_end      # markers that end the first page
        self.bottom = bottom          # the line on the bottom row when scrolling starts
        self.scroll_key = scroll_key
        self.scroll_end = scroll_end  # markers that end the answer to a scroll to line n
        self.quit_key = quit_key
        self.options = list(options)  # put before the file's name
        self.env = env or {}
        self.prepare = list(prepare)  # keys and their answers before scrolling starts


KINDS = {
    # lumo: the cursor goes to the bottom row first; each scroll redraws the page and
    # sends the cursor back to the bottom row.
    "lumo": Kind([numbered_line(ROWS) + b"\x1b[01;01H"], ROWS, CTRL_X,
                 lambda n: [numbered_line(n) + b"\x1b[25;01H"], CTRL_C,
                 prepare=[(CTRL_X, [b"\x1b[B"])] * (ROWS - 1)),
    # the floor: each key writes the next line below the page.
    "floor": Kind([numbered_line(ROWS)], ROWS, CTRL_X, lambda n: [numbered_line(n)], CTRL_C),
    # less: 24 lines and a prompt line; Ctrl-E writes the next line over the prompt and
    # the prompt ":" below it.
    "less": Kind([numbered_line(ROWS - 1) + b"\r\n\x1b[7m", b"\x1b[27m\x1b[K"], ROWS - 1, CTRL_E,
                 lambda n: [numbered_line(n) + b"\r\n:\x1b[K"], b"q",
                 env={"LESS": "", "LESSHISTFILE": "-"}),
    # more: 24 lines and its "--More--(N%)" prompt, written again after each next line.
    "more": Kind([numbered_line(ROWS - 1) + b"\r\n\x1b[7m--More--(", b"%)\x1b[27m"], ROWS - 1,
                 b"\r", lambda n: [numbered_line(n) + b"\r\n\x1b[7m--More--(", b"%)\x1b[27m"],
                 b"q"),
    # vim: 24 lines and the command line; Ctrl-E scrolls the window up by one line, writes
    # the new bottom line and shows the cursor again.
    "vim": Kind([numbered_line(ROWS - 1) + b"\x1b[1;1H\x1b[?25h"], ROWS - 1, CTRL_E,
                lambda n: [numbered_line(n), b"\x1b[?25h"], b":q\r",
                options=["-u", "NONE", "-i", "NONE", "-n", "-R"]),
}


class Session:
    """One viewer in a fresh pseudo-terminal of 80x25."""

    def __init__(self, argv, kind, home, lang):
        self.master, slave = os.openpty()
        fcntl.ioctl(self.master, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
        env = {"TERM": "xterm", "PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home}
        if lang != NO_LANG:
            env["LANG"] = lang
        env.update(kind.env)
        self.quit_key = kind.quit_key
        actions = [(os.POSIX_SPAWN_OPEN, 0, os.ttyname(slave), os.O_RDWR, 0),
                   (os.POSIX_SPAWN_DUP2, 0, 1), (os.POSIX_SPAWN_DUP2, 0, 2)]
        self.start = time.perf_counter()
        self.pid = os.posix_spawn(argv[0], argv, env, file_actions=actions, setsid=True)
        os.close(slave)
        self.pending = b""

    def wait_for(self, marker, timeout=10.0):
        """Reads until marker has arrived; returns the time it did. Bytes after it are kept."""
        seen = self.pending
        deadline = time.perf_counter() + timeout
        while True:
            found = seen.find(marker)
            if found >= 0:
                now = time.perf_counter()
                self.pending = seen[found + len(marker):]
                return now
            left = deadline - time.perf_counter()
            if left <= 0 or not select.select([self.master], [], [], left)[0]:
                raise RuntimeError("no %r from the viewer; last bytes %r" % (marker, seen[-200:]))
            try:
                seen += os.read(self.master, 1 << 16)
            except OSError:
                raise RuntimeError("the viewer ended before %r" % marker)

    def wait_for_all(self, markers):
        """Reads until each marker has arrived in turn; returns the time the last did."""
        for marker in markers:
            arrived = self.wait_for(marker)
        return arrived

    def key(self, key, answer):
        """Sends one key and returns the time until its answer (markers) is complete."""
        sent = time.perf_counter()
        os.write(self.master, key)
        return self.wait_for_all(answer) - sent

    def cpu_ns(self):
        """CPU time (user and system) the viewer has used so far, in nanoseconds: the
        scheduler's own count, or the coarser clock ticks where the kernel keeps none."""
        try:
            with open("/proc/%d/schedstat" % self.pid) as stat:
                return int(stat.read().split()[0])
        except OSError:
            with open("/proc/%d/stat" % self.pid) as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            return (int(fields[11]) + int(fields[12])) * 10**9 // os.sysconf("SC_CLK_TCK")

    def peak_kb(self):
        """The viewer's peak resident memory, VmHWM, in kB."""
        with open("/proc/%d/status" % self.pid) as status:
            return int(re.search(r"VmHWM:\s+(\d+)", status.read()).group(1))

    def quit(self):
        """Sends the key that ends the viewer, reads what is left and waits for the end;
        returns the exit status."""
        os.write(self.master, self.quit_key)
        while True:
            try:
                if not os.read(self.master, 1 << 16):
                    break
            except OSError:
                break
        _, status = os.waitpid(self.pid, 0)
        os.close(self.master)
        return os.waitstatus_to_exitcode(status)


def command(program, kind, path):
    """The command line that runs a viewer of that kind on the file."""
    return [program] + kind.options + [path]


def drive(argv, kind, lang, args, scrolls, measure=True):
    """One run of a viewer under the LANG: first page, preparing keys, scrolls one-line
    scrolls, the quit key. Returns the measurements of the run and the wall-clock times of
    its first scroll key and of its quit key."""
    session = Session(argv, kind, args.home, lang)
    try:
        shown = session.wait_for_all(kind.page_end)
        result = {"first page ms": (shown - session.start) * 1e3}
        for key, answer in kind.prepare:
            time.sleep(args.pause)
            session.key(key, answer)
        time.sleep(args.pause)
        cpu = [session.cpu_ns() if measure else 0]
        trips = []
        first_key = time.time()
        for n in range(1, scrolls + 1):
            trips.append(session.key(kind.scroll_key, kind.scroll_end(kind.bottom + n)))
            time.sleep(args.pause)
            if measure and n in (args.top, args.deep_from):
                cpu.append(session.cpu_ns())
        if measure:
            cpu.append(session.cpu_ns())
            top_us = (cpu[1] - cpu[0]) / args.top / 1e3
            deep_us = (cpu[3] - cpu[2]) / (scrolls - args.deep_from) / 1e3
            result["scroll round trip us"] = statistics.median(trips[:args.top]) * 1e6
            result["CPU per scroll key us"] = top_us
            result["CPU per scroll key at depth us"] = deep_us
            result["CPU at depth / CPU at top"] = deep_us / top_us
            result["peak memory kB"] = session.peak_kb()
        quit_sent = time.time()
    finally:
        status = session.quit()
    if status != 0:
        raise RuntimeError("%s ended with status %d" % (argv[0], status))
    return result, first_key, quit_sent


def first_page(argv, kind, home, lang):
    """One start of a viewer that ends at its first page; returns the time until it showed."""
    session = Session(argv, kind, home, lang)
    try:
        shown = session.wait_for_all(kind.page_end) - session.start
    finally:
        status = session.quit()
    if status != 0:
        raise RuntimeError("%s ended with status %d" % (argv[0], status))
    return shown * 1e3


def can_trace():
    """True when strace is there and may trace a child on this machine."""
    strace = shutil.which("strace")
    if not strace:
        return False
    with open(os.devnull, "wb") as null:
        child = os.posix_spawn(strace, [strace, "-o", os.devnull, "true"], os.environ,
                               file_actions=[(os.POSIX_SPAWN_DUP2, null.fileno(), 2)])
        return os.waitstatus_to_exitcode(os.waitpid(child, 0)[1]) == 0


def count_calls(argv, kind, lang, args, folder):
    """One run under strace: read, write and other calls per scroll key, over the scrolling
    phase only: the calls made from the sending of the first scroll key to the sending of
    the quit key, by the time strace gives each. A viewer that waits for a key ends each
    key's work in the read (or poll) that waits for the next, so each key counts once."""
    trace = os.path.join(folder, "trace")
    strace = shutil.which("strace")
    _, begin, end = drive([strace, "-qq", "-ttt", "-o", trace] + argv, kind, lang, args,
                          args.top, measure=False)
    with open(trace) as lines:
        calls = [m.group(2) for m in (re.match(r"([\d.]+) (\w+)\(", line) for line in lines)
                 if m and begin <= float(m.group(1)) < end]
    phase = collections.Counter(calls)
    other = sum(phase.values()) - phase["read"] - phase["write"]
    scrolls = args.top
    return {"reads per key": phase["read"] / scrolls, "writes per key": phase["write"] / scrolls,
            "other calls per key": other / scrolls}


def count_start_calls(argv, kind, lang, args, folder):
    """One run under strace that ends at its first page: every system call of the viewer
    from its start (the exec) to its end, the quit key sent as soon as the page is shown."""
    trace = os.path.join(folder, "trace")
    strace = shutil.which("strace")
    session = Session([strace, "-qq", "-o", trace] + argv, kind, args.home, lang)
    try:
        session.wait_for_all(kind.page_end)
    finally:
        status = session.quit()
    if status != 0:
        raise RuntimeError("%s ended with status %d" % (argv[0], status))
    with open(trace) as lines:
        calls = [line for line in lines if re.match(r"\w+\(", line)]
    execs = [n for n, line in enumerate(calls) if line.startswith("execve(")]
    return {"calls from start to end": len(calls) - execs[-1] - 1}


def spread(values):
    """The median and the range over the rounds, as text."""
    fmt = "%.0f" if max(values) >= 100 else "%.1f" if max(values) >= 10 else "%.2f"
    return (fmt + " (" + fmt + "-" + fmt + ")") % (statistics.median(values), min(values), max(values))


def measure(viewers, path, args):
    """All rounds, interleaved viewer by viewer and LANG by LANG; returns the values per
    metric of each viewer under each LANG, keyed by (LANG, name)."""
    runs = [(lang, viewer) for lang in args.lang for viewer in viewers]
    results = {(lang, name): collections.defaultdict(list) for lang, (name, _, _) in runs}
    for round_number in range(args.rounds + 1):  # round 0 warms the caches and is dropped
        starts = {(lang, name): [] for lang, (name, _, _) in runs}
        for _ in range(args.starts):
            for lang, (name, kind, program) in runs:
                starts[lang, name].append(first_page(command(program, kind, path), kind,
                                                     args.home, lang))
                time.sleep(args.pause)
        for lang, (name, kind, program) in runs:
            measured, _, _ = drive(command(program, kind, path), kind, lang, args, args.scrolls)
            measured["first page ms"] = statistics.median(starts[lang, name]
                                                          + [measured["first page ms"]])
            if round_number > 0:
                for metric, value in measured.items():
                    results[lang, name][metric].append(value)
    if args.strace_rounds and not can_trace():
        print("strace is missing or cannot trace here: no system call counts")
        args.strace_rounds = 0
    with tempfile.TemporaryDirectory(prefix="lumo-trace-") as folder:
        for _ in range(args.strace_rounds):
            for lang, (name, kind, program) in runs:
                counts = count_calls(command(program, kind, path), kind, lang, args, folder)
                counts.update(count_start_calls(command(program, kind, path), kind, lang, args,
                                                folder))
                for metric, value in counts.items():
                    results[lang, name][metric].append(value)
    return results


def machine():
    """The machine the times were measured on, in one line."""
    model = "unknown processor"
    try:
        with open("/proc/cpuinfo") as info:
            model = re.search(r"model name\s*:\s*(.*)", info.read()).group(1)
    except (OSError, AttributeError):
        pass
    return "%s, %d processors, %s %s" % (model, os.cpu_count(), platform.system(), platform.release())


def median(results, name, metric):
    """A viewer's median of a metric over the rounds."""
    return statistics.median(results[name][metric])


def print_table(viewers, results):
    """Each viewer's figures as a Markdown table: median (min-max) over the rounds."""
    print("| metric | " + " | ".join(name for name, _, _ in viewers) + " |")
    print("|---|" + "---|" * len(viewers))
    for metric in results[viewers[0][0]]:
        cells = [spread(results[name][metric]) for name, _, _ in viewers]
        print("| %s | %s |" % (metric, " | ".join(cells)))


def print_ratios(viewers, results):
    """lumo's medians (each build's) as ratios to each other viewer's, as a Markdown table."""
    ours = [name for name, kind, _ in viewers if kind is KINDS["lumo"]]
    others = [name for name, kind, _ in viewers if kind is not KINDS["lumo"]]
    pairs = [(a, b) for a in ours for b in others]
    print("| metric | " + " | ".join("%s / %s" % pair for pair in pairs) + " |")
    print("|---|" + "---|" * len(pairs))
    for metric in results[viewers[0][0]]:
        if metric == "CPU at depth / CPU at top":
            continue  # already a ratio, in the table above
        cells = []
        for a, b in pairs:
            base = median(results, b, metric)
            cells.append("%.2f" % (median(results, a, metric) / base) if base else "-")
        print("| %s | %s |" % (metric, " | ".join(cells)))


def program_bytes(path, folder):
    """The size of a program file as built, and stripped of its symbols as the packages
    install it (None where strip is missing or cannot read it)."""
    stripped = None
    copy = os.path.join(folder, "stripped")
    if shutil.which("strip") and subprocess.run(["strip", "-o", copy, path],
                                                stderr=subprocess.DEVNULL).returncode == 0:
        stripped = os.path.getsize(copy)
    return os.path.getsize(path), stripped


def check(what, value, most, unit=""):
    """One target as text: the value read from the run, the most it may be, met or not."""
    fmt = "%.2f" if isinstance(value, float) else "%d"
    return ("%s " + fmt + "%s (at most " + fmt + "%s: %s)") % (
        what, value, unit, most, unit, "met" if value <= most else "NOT MET")


def print_targets(viewers, results, near_floor, sizes):
    """Each lumo build against the targets, read from this run; the builds named in
    near_floor also against those of a build near the floor program."""
    names = {kind: name for name, kind, _ in reversed(viewers)}
    less, floor = names.get(KINDS["less"]), names.get(KINDS["floor"])

    def ratio(name, other, metric):
        return median(results, name, metric) / median(results, other, metric)

    for name, kind, _ in viewers:
        if kind is not KINDS["lumo"]:
            continue
        checks = []
        if less:
            checks.append(check("first page", ratio(name, less, "first page ms"), 0.6, "x less"))
            checks.append(check("CPU per scroll key", ratio(name, less, "CPU per scroll key us"),
                                0.75, "x less"))
            checks.append(check("peak memory", ratio(name, less, "peak memory kB"), 0.55,
                                "x less"))
        if "reads per key" in results[name]:
            reads, writes = (median(results, name, m) for m in ("reads per key", "writes per key"))
            checks.append("%.2f read and %.2f write per key (1 and at most 1: %s)"
                          % (reads, writes, "met" if reads == 1 and writes <= 1 else "NOT MET"))
        checks.append(check("CPU per key at depth", median(results, name,
                                                           "CPU at depth / CPU at top"),
                            1.2, "x the first keys'"))
        if name in near_floor:
            if less:
                checks.append(check("first page", ratio(name, less, "first page ms"), 0.45,
                                    "x less"))
            if floor:
                checks.append(check("first page", ratio(name, floor, "first page ms"), 0.7,
                                    "x the floor"))
            checks.append(check("peak memory", int(median(results, name, "peak memory kB")), 200,
                                " kB"))
            built, stripped = sizes[name]
            checks.append(check("program file", stripped or built, 65536,
                                " bytes" + (" stripped" if stripped else "")))
        print("%s: %s" % (name, "; ".join(checks)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--viewer", action="append", required=True, metavar="NAME=KIND:PATH",
                        help="a viewer to measure; KIND is one of " + ", ".join(KINDS))
    parser.add_argument("--pagers", action="store_true",
                        help="add less, more and vim from the PATH as viewers; a missing one "
                             "is left out with a message")
    parser.add_argument("--rounds", type=int, default=9)
    parser.add_argument("--scrolls", type=int, default=1000, help="scroll keys in each run")
    parser.add_argument("--top", type=int, default=100,
                        help="the first keys, for the round trip, the CPU per key and the "
                             "system calls")
    parser.add_argument("--deep-from", type=int, default=900,
                        help="the CPU per key at depth is taken over the keys after this one")
    parser.add_argument("--starts", type=int, default=4,
                        help="extra starts per viewer and round, for the first page")
    parser.add_argument("--pause", type=float, default=0.002, help="seconds between keys")
    parser.add_argument("--size", type=int, default=60 * 1024, help="bytes of the file")
    parser.add_argument("--strace-rounds", type=int, default=3,
                        help="rounds under strace for the system call counts; 0 for none")
    parser.add_argument("--targets", action="store_true",
                        help="judge each lumo build against its targets (bench/run does, for "
                             "bench/RESULTS.md; a short run is too rough to judge)")
    parser.add_argument("--lang", action="append", metavar="LANG",
                        help="the LANG every viewer runs under, %r for none; given more than "
                             "once, each viewer is measured under each (by default C.UTF-8 "
                             "and %r)" % (NO_LANG, NO_LANG))
    parser.add_argument("--near-floor", action="append", default=[], metavar="NAME",
                        help="a lumo build also held, with --targets, to the targets of one "
                             "near the floor: first page at most 0.45 of less's and 0.7 of the "
                             "floor's, peak memory at most 200 kB, program file at most 64 KiB "
                             "stripped")
    args = parser.parse_args()
    args.lang = args.lang or ["C.UTF-8", NO_LANG]
    if not 0 < args.top <= args.deep_from < args.scrolls:
        parser.error("need 0 < --top <= --deep-from < --scrolls")

    viewers = []
    for entry in args.viewer:
        name, _, rest = entry.partition("=")
        kind, _, path = rest.partition(":")
        if kind not in KINDS:
            parser.error("no kind of viewer %r" % kind)
        viewers.append((name, KINDS[kind], os.path.abspath(path)))
    for name in args.near_floor:
        if not any(name == viewer and kind is KINDS["lumo"] for viewer, kind, _ in viewers):
            parser.error("--near-floor %s: no lumo viewer of that name" % name)
    for pager in ("less", "more", "vim") if args.pagers else ():
        found = shutil.which(pager)
        if found:
            viewers.append((pager, KINDS[pager], found))
        else:
            print("%s is not installed: left out of the run" % pager)

    with tempfile.TemporaryDirectory(prefix="lumo-bench-") as folder:
        path = os.path.join(folder, "numbered.txt")
        lines = write_file(path, args.size)
        if lines < ROWS + args.scrolls:
            parser.error("the file has too few lines for %d scrolls" % args.scrolls)
        args.home = os.path.join(folder, "home")  # empty: no viewer finds an init file
        os.mkdir(args.home)
        results = measure(viewers, path, args)
        sizes = {name: program_bytes(program, folder)
                 for name, kind, program in viewers if kind is KINDS["lumo"]}
    print("%s" % machine())
    print("%d interleaved rounds, %d scroll keys each, a file of %d numbered lines (%d bytes), "
          "%.1f ms pause between keys" % (args.rounds, args.scrolls, lines, lines * LINE_BYTES,
                                          args.pause * 1e3))
    print("median (min-max) over the rounds; the round trip, the CPU per key and the system "
          "calls over keys 1-%d, the CPU at depth over keys %d-%d"
          % (args.top, args.deep_from + 1, args.scrolls))
    print("program files: " + "; ".join(
        "%s %d bytes%s" % (name, built, ", %d stripped" % stripped if stripped else "")
        for name, (built, stripped) in sizes.items()))
    for lang in args.lang:
        of_lang = {name: results[lang, name] for name, _, _ in viewers}
        print()
        print("### %s" % ("without LANG" if lang == NO_LANG else "LANG=" + lang))
        print()
        print_table(viewers, of_lang)
        print()
        print("lumo's medians as ratios to the others' (lower is better):")
        print()
        print_ratios(viewers, of_lang)
        if args.targets:
            print()
            print_targets(viewers, of_lang, args.near_floor, sizes)


if __name__ == "__main__":
    main()
