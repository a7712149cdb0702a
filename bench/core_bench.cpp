// The core's hot paths under Google Benchmark: the loader, the redraw and a cursor move.
// The core stands on the unit tests' fake console, its output counted and dropped.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "control/control.h"
#include "output/output.h"
#include "screen/screen.h"
#include "tests/unit/fake_console.h"
#include "text/text.h"

// A text of numbered lines of 45 bytes each, the newline included, about size bytes long.
static std::string numbered_lines(unsigned size)
{
    static const char filler[] = "the quick brown fox jumps over the la";
    std::string lines;
    char row[80];
    for (unsigned n = 1; lines.size() + 45 <= size; n++) {
        (void)std::snprintf(row, sizeof row, "%06u %s\n", n, filler);
        lines += row;
    }
    return lines;
}

// The fake console measuring, with file as the file every load reads.
static void use_file(const std::string& file)
{
    fake::reset();
    fake::measuring = true;
    fake::files["bench.txt"] = file;
}

// Loads file and returns the number of lines the text holds.
static short load_lines(const std::string& file)
{
    use_file(file);
    load("bench.txt");
    out_flush();
    short lines = 0;
    for (const char* p = text; *p; p++)
        lines = static_cast<short>(lines + (*p == '\n'));
    return lines;
}

// Loading a 60 KB file of numbered lines: the read blocks and the text-mode rules.
static void load_60k(benchmark::State& state)
{
    use_file(numbered_lines(60 * 1024));
    for (auto _ : state) {
        load("bench.txt");
        out_flush();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(
        static_cast<long long>(state.iterations() * fake::files["bench.txt"].size()));
}
BENCHMARK(load_60k);

// The first page of the 60 KB file: 25 rows written, nothing skipped.
static void show_first_page(benchmark::State& state)
{
    load_lines(numbered_lines(60 * 1024));
    for (auto _ : state) {
        show();
        out_flush();
    }
}
BENCHMARK(show_first_page);

// A one-line scroll at the deepest scry of a full buffer: the view moves between the last
// page and the one above it, each redraw one line away from the one before.
static void show_deepest(benchmark::State& state)
{
    short lines = load_lines(numbered_lines(2 * TSIZE_MAX));
    short deepest = static_cast<short>(lines - ROWS);
    for (auto _ : state) {
        scry = scry == deepest ? static_cast<short>(deepest - 1) : deepest;
        show();
        out_flush();
    }
    state.counters["scry"] = deepest;
}
BENCHMARK(show_deepest);

// One movement key that only moves the cursor: Ctrl-X away from the bottom row.
static void move_cursor(benchmark::State& state)
{
    load_lines(numbered_lines(60 * 1024));
    for (auto _ : state) {
        cury = 0;
        move_down();
        out_flush();
    }
}
BENCHMARK(move_cursor);

BENCHMARK_MAIN();
