#!/bin/sh
# Measures quirkrank-cli against GNU sort on one file of random numbers of 1
# to 10 digits, one a line: whole processes, output to /dev/null, under the C
# collation and under en_US.UTF-8. Times are medians of hyperfine's runs, all
# taken in one run of this script, and their ratios; peak memory is GNU
# time's largest resident set. GNU sort runs with its default threads. Then
# cli_steps_bench times the steps of a run (read, normalize, cut, sort,
# write) each on its own, under each collation. The numbers file is made in
# the build folder and removed at the end. Run it under `taskset -c 0,1` for
# the figures on two cores: both programs and the steps take what it leaves.
#
# usage: scripts/bench-cli.sh [COUNT [RUNS]]     (defaults: 10000000 numbers, 5 runs)
set -eu
cd "$(dirname "$0")/.."

count="${1:-10000000}"
runs="${2:-5}"

# The release preset configures the tests and the benchmarks too.
./scripts/install-deps.sh window tests benchmarks
cmake --preset release
cmake --build --preset release -j "$(nproc)" --target quirkrank-cli cli_steps_bench

cli="$PWD/build/release/cli/quirkrank-cli"
steps="$PWD/build/release/cli/cli_steps_bench"
work="$PWD/build/release/bench-cli"
mkdir -p "$work"
numbers="$work/numbers-$count.txt"
trap 'rm -f "$numbers"' EXIT
: >"$work/summary.txt"

# The same numbers every time: as many of each length, no leading zeros.
awk -v count="$count" 'BEGIN {
  srand(20261222)
  for (i = 0; i < count; i++) {
    digits = 1 + int(rand() * 10)
    low = 10 ^ (digits - 1)
    printf "%.0f\n", low + int(rand() * 9 * low)
  }
}' >"$numbers"
echo "$(wc -l <"$numbers") numbers, $(wc -c <"$numbers") bytes; $(nproc) cores, GNU sort uses up to 8 threads"
df -h "$work" | tail -1

# Peak resident memory in KiB of one run.
peak() { # COLLATION COMMAND...
  collation="$1"
  shift
  LC_ALL="$collation" /usr/bin/time -f %M -o "$work/peak" "$@" "$numbers" >/dev/null
  cat "$work/peak"
}

for collation in C en_US.UTF-8; do
  hyperfine --runs "$runs" --warmup 1 --export-csv "$work/times.csv" \
    -n quirkrank-cli "LC_ALL=$collation $cli $numbers" \
    -n sort "LC_ALL=$collation sort $numbers"
  cli_peak="$(peak "$collation" "$cli")"
  sort_peak="$(peak "$collation" sort)"
  awk -F, -v collation="$collation" -v cli_peak="$cli_peak" -v sort_peak="$sort_peak" '
    $1 == "quirkrank-cli" { cli = $4 }
    $1 == "sort" { sort = $4 }
    END {
      printf "%s: median %.3f s against %.3f s, ratio %.3f; peak memory %.0f MiB against %.0f MiB, ratio %.2f\n",
        collation, cli, sort, cli / sort, cli_peak / 1024, sort_peak / 1024, cli_peak / sort_peak
    }' "$work/times.csv" | tee -a "$work/summary.txt"
done

for collation in C en_US.UTF-8; do
  echo "$collation: $(LC_ALL="$collation" "$steps" "$runs" "$numbers")" | tee -a "$work/summary.txt"
done
