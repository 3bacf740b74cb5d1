#!/bin/sh
# Measures the engine against its baselines (Google Benchmark), under the C
# collation, glibc's C.UTF-8, a real English one and an Albanian one, which
# disagrees with byte order. Each run ends with a table of ratios of median
# times measured in that run, and the script ends with one Markdown table of
# them all, a column a collation, as docs/performance.md shows it. The
# repetitions of all benchmarks are interleaved in random order, so that a
# change in the machine's speed (the memory's, on a shared machine, moves by
# a fifth from one second to the next) falls on both sides of a ratio alike
# rather than on one block; and there are many short repetitions rather than
# a few long ones, so that the median is that of many moments. A run takes
# some 2 minutes a collation.
#
# usage: scripts/bench-engine.sh [REPETITIONS] [extra Google Benchmark flags]
set -eu
cd "$(dirname "$0")/.."

# The release preset configures the tests and the benchmarks too.
./scripts/install-deps.sh window tests benchmarks
cmake --preset release
cmake --build --preset release -j "$(nproc)" --target engine_bench

repetitions="${1:-15}"
[ $# -gt 0 ] && shift
runs="$(mktemp -d)"
trap 'rm -rf "$runs"' EXIT
collations="C C.UTF-8 en_US.UTF-8 sq_AL.UTF-8"
for collation in $collations; do
  LC_ALL="$collation" ./build/release/engine/bench/engine_bench \
    --benchmark_repetitions="$repetitions" --benchmark_min_time=0.2 \
    --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true "$@" | tee "$runs/$collation"
done

# The runs' tables side by side: a row for each series, in the order of the
# first run, and a column for each collation's ratio.
echo
echo "SortSeries against its baseline, median times of each run:"
echo
for collation in $collations; do
  grep '^| ' "$runs/$collation" | tail -n +2 | sed "s/^/$collation	/"
done | awk -F'\t' -v collations="$collations" '
  BEGIN { count = split(collations, names, " ") }
  {
    n = split($2, cells, " [|] ")
    row = cells[1] " | " cells[2] " | " cells[3]
    sub(/ [|]$/, "", cells[4])
    if (!(row in seen)) { seen[row] = 1; order[++rows] = row }
    ratio[row, $1] = cells[4]
  }
  END {
    header = "| Series | Against | Goal"
    rule = "|---|---|---"
    for (c = 1; c <= count; ++c) { header = header " | " names[c]; rule = rule "|---" }
    print header " |"
    print rule "|"
    for (r = 1; r <= rows; ++r) {
      line = order[r]
      for (c = 1; c <= count; ++c) {
        cell = ratio[order[r], names[c]]
        line = line " | " (cell == "" ? "\342\200\223" : cell)
      }
      print line " |"
    }
  }'
