#!/usr/bin/env python3
"""Runs lumo and the floor side by side, each in a fresh 80x25 pseudo-terminal (TERM=xterm)
on the same generated file of numbered lines, interleaved round by round, and prints per
viewer the median and spread over the rounds, and the ratio to the floor, of: the time from
the start until the first page is on the screen (the median of a few starts per round); the
round trip of a one-line scroll; the CPU time (user and system) per scroll key; the peak
memory (VmHWM); and the read, write and other system calls per scroll key (strace, counted
over the scrolling phase only).

    bench/ptybench.py --viewer lumo=lumo:build/lumo --viewer floor=floor:build/bench/floor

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
import tempfile
import termios
import time

ROWS, COLUMNS = 25, 80
CTRL_X, CTRL_C = b"\x18", b"\x03"
LINE_BYTES = 64


def numbered_line(n):
    """Line n of the generated file without its newline, 63 bytes (the core bench's too)."""
    filler = b"the quick brown fox jumps over the lazy dog and runs far away"
    return b"%06d " % n + filler[:56]


def write_file(path, size):
    """Writes the file of numbered lines, about size bytes; returns the number of lines."""
    count = size // LINE_BYTES
    with open(path, "wb") as out:
        out.write(b"".join(numbered_line(n) + b"\n" for n in range(1, count + 1)))
    return count


class Kind:
    """How a kind of viewer is driven: what ends its first page and its answer to a key."""

    def __init__(self, prepare, page_end, scroll_end):
        self.prepare = prepare        # keys and their answers before scrolling starts
        self.page_end = page_end      # bytes that end the first page
        self.scroll_end = scroll_end  # bytes that end the answer to scroll n (line n shown)


KINDS = {
    # lumo: the cursor goes to the bottom row first; each scroll redraws the page and
    # sends the cursor back to the bottom row.
    "lumo": Kind([(CTRL_X, b"\x1b[B")] * (ROWS - 1),
                 numbered_line(ROWS) + b"\x1b[01;01H",
                 lambda n: numbered_line(n) + b"\x1b[25;01H"),
    # the floor: each key writes the next line below the page.
    "floor": Kind([], numbered_line(ROWS), numbered_line),
}


class Session:
    """One viewer in a fresh pseudo-terminal of 80x25."""

    def __init__(self, argv):
        self.master, slave = os.openpty()
        fcntl.ioctl(self.master, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
        env = {"TERM": "xterm", "PATH": os.environ.get("PATH", "/usr/bin:/bin")}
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

    def key(self, key, answer):
        """Sends one key and returns the time until its answer is complete."""
        sent = time.perf_counter()
        os.write(self.master, key)
        return self.wait_for(answer) - sent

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
        """Sends Ctrl-C, reads what is left and waits for the end; returns the exit status."""
        os.write(self.master, CTRL_C)
        while True:
            try:
                if not os.read(self.master, 1 << 16):
                    break
            except OSError:
                break
        _, status = os.waitpid(self.pid, 0)
        os.close(self.master)
        return os.waitstatus_to_exitcode(status)


def drive(argv, kind, scrolls, pause, measure=True):
    """One run of a viewer: first page, cursor to the bottom, scrolls, Ctrl-C.
    Returns the measurements of the run."""
    session = Session(argv)
    try:
        result = {"first page ms": (session.wait_for(kind.page_end) - session.start) * 1e3}
        for key, answer in kind.prepare:
            time.sleep(pause)
            session.key(key, answer)
        time.sleep(pause)
        cpu_before = session.cpu_ns() if measure else 0
        trips = []
        for n in range(ROWS + 1, ROWS + 1 + scrolls):
            trips.append(session.key(CTRL_X, kind.scroll_end(n)))
            time.sleep(pause)
        if measure:
            result["scroll round trip us"] = statistics.median(trips) * 1e6
            result["CPU per scroll key us"] = (session.cpu_ns() - cpu_before) / scrolls / 1e3
            result["peak memory kB"] = session.peak_kb()
    finally:
        status = session.quit()
    if status != 0:
        raise RuntimeError("%s ended with status %d" % (argv[0], status))
    return result


def first_page(argv, kind):
    """One start of a viewer that ends at its first page; returns the time until it showed."""
    session = Session(argv)
    try:
        shown = session.wait_for(kind.page_end) - session.start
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


def count_calls(argv, kind, scrolls, pause, folder):
    """One run under strace: read and write calls per scroll key, over the scrolling
    phase only (from the read of the first scroll key to the read of Ctrl-C)."""
    trace = os.path.join(folder, "trace")
    strace = shutil.which("strace")
    drive([strace, "-qq", "-o", trace] + argv, kind, scrolls, pause, measure=False)
    with open(trace) as lines:
        calls = [m.group(1) for m in (re.match(r"(\w+)\(", line) for line in lines) if m]
    key_reads = [i for i, name in enumerate(calls) if name == "read"]
    # the last reads are the keys': the scroll keys', then Ctrl-C's
    first = key_reads[-(scrolls + 1)]
    phase = collections.Counter(calls[first:key_reads[-1]])
    other = sum(phase.values()) - phase["read"] - phase["write"]
    return {"reads per key": phase["read"] / scrolls, "writes per key": phase["write"] / scrolls,
            "other calls per key": other / scrolls}


def spread(values):
    """The median and the range over the rounds, as text."""
    fmt = "%.0f" if max(values) >= 100 else "%.1f" if max(values) >= 10 else "%.2f"
    return (fmt + " (" + fmt + "-" + fmt + ")") % (statistics.median(values), min(values), max(values))


def measure(viewers, path, args):
    """All rounds, interleaved viewer by viewer; returns each viewer's values per metric."""
    results = {name: collections.defaultdict(list) for name, _, _ in viewers}
    for round_number in range(args.rounds + 1):  # round 0 warms the caches and is dropped
        starts = {name: [] for name, _, _ in viewers}
        for _ in range(args.starts):
            for name, kind, program in viewers:
                starts[name].append(first_page([program, path], kind))
                time.sleep(args.pause)
        for name, kind, program in viewers:
            measured = drive([program, path], kind, args.scrolls, args.pause)
            measured["first page ms"] = statistics.median(starts[name] + [measured["first page ms"]])
            if round_number > 0:
                for metric, value in measured.items():
                    results[name][metric].append(value)
    if args.strace_rounds and not can_trace():
        print("strace is missing or cannot trace here: no system call counts")
        args.strace_rounds = 0
    with tempfile.TemporaryDirectory(prefix="lumo-trace-") as folder:
        for _ in range(args.strace_rounds):
            for name, kind, program in viewers:
                counts = count_calls([program, path], kind, args.scrolls, args.pause, folder)
                for metric, value in counts.items():
                    results[name][metric].append(value)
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


def print_table(viewers, results, reference):
    """The results as a Markdown table: median (min-max) and the ratio to the reference."""
    print("| metric | " + " | ".join("%s | ratio" % name for name, _, _ in viewers) + " |")
    print("|---|" + "---|---|" * len(viewers))
    for metric in results[reference]:
        base = statistics.median(results[reference][metric])
        cells = []
        for name, _, _ in viewers:
            values = results[name][metric]
            ratio = "%.2f" % (statistics.median(values) / base) if base else "-"
            cells.append("%s | %s" % (spread(values), ratio))
        print("| %s | %s |" % (metric, " | ".join(cells)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--viewer", action="append", required=True, metavar="NAME=KIND:PATH",
                        help="a viewer to measure; KIND is lumo or floor; the first floor is "
                             "the reference of the ratios")
    parser.add_argument("--rounds", type=int, default=20)
    parser.add_argument("--scrolls", type=int, default=100)
    parser.add_argument("--starts", type=int, default=4,
                        help="extra starts per viewer and round, for the first page")
    parser.add_argument("--pause", type=float, default=0.002, help="seconds between keys")
    parser.add_argument("--size", type=int, default=60 * 1024, help="bytes of the file")
    parser.add_argument("--strace-rounds", type=int, default=3,
                        help="rounds under strace for the system call counts; 0 for none")
    args = parser.parse_args()

    viewers = []
    for entry in args.viewer:
        name, _, rest = entry.partition("=")
        kind, _, path = rest.partition(":")
        viewers.append((name, KINDS[kind], os.path.abspath(path)))
    reference = next(name for name, kind, _ in viewers if kind is KINDS["floor"])

    with tempfile.TemporaryDirectory(prefix="lumo-bench-") as folder:
        path = os.path.join(folder, "numbered.txt")
        lines = write_file(path, args.size)
        if lines < ROWS + args.scrolls:
            parser.error("the file has too few lines for %d scrolls" % args.scrolls)
        results = measure(viewers, path, args)
    print("%s" % machine())
    print("%d interleaved rounds, %d scroll keys each, a file of %d numbered lines (%d bytes), "
          "%.1f ms pause between keys" % (args.rounds, args.scrolls, lines, lines * LINE_BYTES,
                                          args.pause * 1e3))
    print("median (min-max) over the rounds; ratio = median / %s's median" % reference)
    print()
    print_table(viewers, results, reference)


if __name__ == "__main__":
    main()
