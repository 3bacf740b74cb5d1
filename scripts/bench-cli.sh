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
#
# Then, beyond memory: EXTERNAL_COUNT numbers (2x10^8 by default, some 1.3 GB)
# with -S BUDGET (256M by default) against GNU sort with the same -S, both with
# -T in the build folder,
# under both collations: median times of EXTERNAL_RUNS runs and their ratio,
# peak memory, and the peak temporary space (for GNU sort what its temporary
# folder holds, for quirkrank-cli the sizes of the unnamed files it holds
# open), sampled ten times a second in a run of their own. An EXTERNAL_COUNT
# of 0 skips it; an EXTERNAL_RUNS of 1 takes the times from the runs that
# measure the peaks. Every figure is printed as a Markdown table.
#
# usage: scripts/bench-cli.sh [COUNT [RUNS [EXTERNAL_COUNT [EXTERNAL_RUNS [BUDGET]]]]]
#        (defaults: 10000000 numbers, 5 runs; 200000000 numbers, 3 runs, 256M)
set -eu
cd "$(dirname "$0")/.."
. scripts/lib/numbers.sh

count="${1:-10000000}"
runs="${2:-5}"
external_count="${3:-200000000}"
external_runs="${4:-3}"
budget="${5:-256M}"

# The release preset configures the tests and the benchmarks too.
./scripts/install-deps.sh window tests benchmarks
cmake --preset release
cmake --build --preset release -j "$(nproc)" --target quirkrank-cli cli_steps_bench

cli="$PWD/build/release/cli/quirkrank-cli"
steps="$PWD/build/release/cli/cli_steps_bench"
work="$PWD/build/release/bench-cli"
mkdir -p "$work"
numbers="$work/numbers-$count.txt"
big="$work/numbers-$external_count.txt"
trap 'rm -f "$numbers" "$big" "$numbers".part-* "$big".part-*; rm -rf "$work/tmp"' EXIT
: >"$work/summary.txt"

make_numbers "$count" "$numbers"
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

[ "$external_count" -gt 0 ] || exit 0

# Beyond memory.
make_numbers "$external_count" "$big"
big_bytes="$(wc -c <"$big")"
echo
echo "Beyond memory: $external_count numbers, $big_bytes bytes, -S $budget, $external_runs runs"
mkdir -p "$work/tmp"

# Peak temporary space in bytes of the process PID while it runs.
temporary_peak() { # PID
  peak_bytes=0
  # Until it ends: it stays a zombie until the caller waits for it.
  while [ "$(cut -d' ' -f3 /proc/"$1"/stat 2>/dev/null || echo Z)" != Z ]; do
    # Files come and go while du counts them.
    held="$(du -sb "$work/tmp" 2>/dev/null | cut -f1 || true)"
    held="${held:-0}"
    # GNU time runs the program as its child.
    for fd in /proc/"$1"/fd/* /proc/"$(cat /proc/"$1"/task/"$1"/children 2>/dev/null | cut -d' ' -f1)"/fd/*; do
      case "$(readlink "$fd" 2>/dev/null)" in
        *"(deleted)") held=$((held + $(stat -L -c %s "$fd" 2>/dev/null || echo 0))) ;;
      esac
    done
    if [ "$held" -gt "$peak_bytes" ]; then peak_bytes="$held"; fi
    sleep 0.1
  done
  echo "$peak_bytes"
}

# Peak memory in KiB, peak temporary space in bytes and seconds of one run.
external_peaks() { # COLLATION COMMAND...
  collation="$1"
  shift
  LC_ALL="$collation" /usr/bin/time -f '%M %e' -o "$work/peak" "$@" -S "$budget" -T "$work/tmp" \
    "$big" >/dev/null &
  run="$!"
  space="$(temporary_peak "$run")"
  wait "$run"
  set -- $(cat "$work/peak")
  echo "$1 $space $2"
}

# The ordering through runs is checked first against the one in memory, or,
# for a file of more than 2 GB (which would take some 15 GB in memory on a
# shared machine), against runs of 4 GB.
reference=""
[ "$big_bytes" -le 2000000000 ] || reference="-S 4G -T $work/tmp"
# shellcheck disable=SC2086 # the reference's options are words of their own
LC_ALL=C "$cli" $reference "$big" | md5sum >"$work/reference.md5"
LC_ALL=C "$cli" -S "$budget" -T "$work/tmp" "$big" | md5sum | cmp -s - "$work/reference.md5" ||
  { echo "the ordering through runs of $budget differs from the one ${reference:-in memory}" >&2; exit 1; }

{
  echo
  echo "| collation | quirkrank-cli -S $budget | sort -S $budget | ratio | peak memory (MiB) | sort's | peak temporary space / input | sort's |"
  echo "|---|---|---|---|---|---|---|---|"
} | tee -a "$work/summary.txt"
for collation in C en_US.UTF-8; do
  set -- $(external_peaks "$collation" "$cli") $(external_peaks "$collation" sort)
  # One run each is the run that measured the peaks (a 10^9-number file
  # takes a quarter of an hour in GNU sort); more go through hyperfine.
  if [ "$external_runs" -gt 1 ]; then
    hyperfine --runs "$external_runs" --export-csv "$work/external.csv" \
      -n quirkrank-cli "LC_ALL=$collation $cli -S $budget -T $work/tmp $big" \
      -n sort "LC_ALL=$collation sort -S $budget -T $work/tmp $big" >&2
  else
    printf 'command,mean,stddev,median\nquirkrank-cli,%s,0,%s\nsort,%s,0,%s\n' \
      "$3" "$3" "$6" "$6" >"$work/external.csv"
  fi
  awk -F, -v collation="$collation" -v bytes="$big_bytes" -v cli_peak="$1" -v cli_space="$2" \
    -v sort_peak="$4" -v sort_space="$5" '
    $1 == "quirkrank-cli" { cli = $4 }
    $1 == "sort" { sort = $4 }
    END {
      printf "| %s | %.1f s | %.1f s | %.3f | %.0f | %.0f | %.2f | %.2f |\n", collation, cli, sort,
        cli / sort, cli_peak / 1024, sort_peak / 1024, cli_space / bytes, sort_space / bytes
    }' "$work/external.csv" | tee -a "$work/summary.txt"
done
