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
# folder holds, for quirkrank-cli also the unnamed files it holds open, as
# the room they take), sampled a hundred times a second in a run of their
# own. An EXTERNAL_COUNT of 0 skips it and all that follows; an
# EXTERNAL_RUNS of 1 takes the times from the runs that measure the peaks.
# The same file is then ordered with -S BUDGET and in memory, in turns,
# EXTERNAL_RUNS times each, for the ratio of their medians: into /dev/null,
# and into a pipe.
#
# Then the shapes that take memory each in their own way, SHAPE_MB megabytes
# each (64 by default): runs of every separator, blanks alone, a number of
# 10^8 digits among small ones, one tie group in every run, and random
# numbers: the peak memory of each at -S 1M, 16M and 256M, and the peak
# temporary space of the random numbers at -S 1M, 16M, 64M and 256M.
#
# Last, TIE_GROUPS tie groups (2000) of TIE_MEMBERS members (4000), each
# member after so many greater items that a queue's turns would move some
# TIE_GROUPS x TIE_MEMBERS^2 / 4 members in all: in memory, with -S 16M and
# with -S 1M, against random numbers as many, in turns, EXTERNAL_RUNS times
# each. Every figure is printed as a Markdown table.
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
trap 'rm -f "$numbers" "$big" "$numbers".part-* "$big".part-* "$work/long-turns" "$work"/random-ties*; rm -rf "$work/tmp" "$work/shapes"' EXIT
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
    # Files come and go while du counts them. The room they take, not their
    # length: set aside beforehand, or given back as they are read.
    held="$(du -s -B1 "$work/tmp" 2>/dev/null | cut -f1 || true)"
    held="${held:-0}"
    # GNU time runs the program as its child.
    for fd in /proc/"$1"/fd/* /proc/"$(cat /proc/"$1"/task/"$1"/children 2>/dev/null | cut -d' ' -f1)"/fd/*; do
      case "$(readlink "$fd" 2>/dev/null)" in
        *"(deleted)") held=$((held + $(stat -L -c '%b * %B' "$fd" 2>/dev/null || echo 0))) ;;
      esac
    done
    if [ "$held" -gt "$peak_bytes" ]; then peak_bytes="$held"; fi
    sleep 0.01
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

# The times of two commands, taken in turns RUNS times each so that a change
# in the machine's speed falls on both: prints the median of each.
medians_in_turns() { # RUNS COMMAND_A COMMAND_B
  : >"$work/turns-a"
  : >"$work/turns-b"
  turn=0
  while [ "$turn" -lt "$1" ]; do
    /usr/bin/time -f %e -a -o "$work/turns-a" sh -c "$2" >/dev/null
    /usr/bin/time -f %e -a -o "$work/turns-b" sh -c "$3" >/dev/null
    turn=$((turn + 1))
  done
  echo "$(sort -n "$work/turns-a" | awk '{ t[NR] = $1 } END { print (NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2) }')" \
    "$(sort -n "$work/turns-b" | awk '{ t[NR] = $1 } END { print (NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2) }')"
}

# Beyond memory against in memory, the same file, under C, in turns: into
# /dev/null, and into a pipe, where the large groups write in turn.
{
  echo
  echo "| $external_count numbers | -S $budget | in memory | ratio |"
  echo "|---|---|---|---|"
} | tee -a "$work/summary.txt"
for into in "" "| cat"; do
  set -- $(medians_in_turns "$external_runs" "LC_ALL=C $cli -S $budget -T $work/tmp $big $into" \
    "LC_ALL=C $cli $big $into")
  awk -v name="C${into:+, into a pipe}" -v beyond="$1" -v inside="$2" \
    'BEGIN { printf "| %s | %.2f s | %.2f s | %.2f |\n", name, beyond, inside, beyond / inside }' |
    tee -a "$work/summary.txt"
done
rm -f "$big"

# The shapes that each take memory in their own way, SHAPE_MB megabytes each:
# runs of each separator (empty items between commas), blanks alone, one
# number of 10^8 digits among small ones, and one tie group that every run
# holds; and the random numbers. Their peak memory at -S 1M, 16M and 256M
# against what the program allows itself, 1.15 times the budget and 40 MiB.
shape_mb="${SHAPE_MB:-64}"
shapes="$work/shapes"
mkdir -p "$shapes"
shape_bytes=$((shape_mb * 1048576))
head -c "$shape_bytes" /dev/zero | tr '\0' , >"$shapes/commas"
yes ', ' | tr -d '\n' | head -c "$shape_bytes" >"$shapes/comma-space"
yes , | head -c "$shape_bytes" >"$shapes/comma-line-break"
yes "$(printf '\t,')" | tr -d '\n' | head -c "$shape_bytes" >"$shapes/tab-comma"
head -c "$shape_bytes" /dev/zero | tr '\0' ' ' >"$shapes/spaces"
head -c "$shape_bytes" /dev/zero | tr '\0' '\n' >"$shapes/line-breaks"
for shape in commas comma-space comma-line-break tab-comma spaces line-breaks; do
  echo 7 >>"$shapes/$shape"
done
awk 'BEGIN { srand(7); for (i = 0; i < 100000; i++) print int(rand() * 100000) }' >"$shapes/huge-number"
head -c 100000000 /dev/zero | tr '\0' 3 >>"$shapes/huge-number"
echo >>"$shapes/huge-number"
awk -v bytes="$shape_bytes" 'BEGIN {
  srand(11)
  for (n = 0; n < bytes; n += length(line) + 1) {
    line = (rand() < 0.3 ? "2\n1" : "1") substr("000000000", 1, int(rand() * 10))
    print line
  }
}' >"$shapes/tie-group"
make_numbers "$((shape_bytes / 13 * 2))" "$shapes/random-numbers"
{
  echo
  echo "| peak memory (MiB) | -S 1M | -S 16M | -S 256M |"
  echo "|---|---|---|---|"
} | tee -a "$work/summary.txt"
for shape in random-numbers commas comma-space comma-line-break tab-comma spaces line-breaks \
  huge-number tie-group; do
  line="| $shape ($(($(wc -c <"$shapes/$shape") / 1048576)) MiB)"
  for shape_budget in 1 16 256; do
    /usr/bin/time -f %M -o "$work/peak" "$cli" -S "${shape_budget}M" -T "$work/tmp" \
      "$shapes/$shape" >/dev/null
    line="$line | $(awk -v kib="$(cat "$work/peak")" -v budget="$shape_budget" 'BEGIN {
      printf "%.0f%s", kib / 1024, kib / 1024 <= 1.15 * budget + 40 ? "" : " (beyond 1.15x + 40)"
    }')"
  done
  echo "$line |" | tee -a "$work/summary.txt"
done

# The temporary space at every budget, on the random numbers of the shapes.
{
  echo
  echo "| random numbers, $(($(wc -c <"$shapes/random-numbers") / 1048576)) MiB | -S 1M | -S 16M | -S 64M | -S 256M |"
  echo "|---|---|---|---|---|"
} | tee -a "$work/summary.txt"
line="| peak temporary space / input"
for space_budget in 1M 16M 64M 256M; do
  "$cli" -S "$space_budget" -T "$work/tmp" "$shapes/random-numbers" >/dev/null &
  space="$(temporary_peak "$!")"
  wait
  line="$line | $(awk -v space="$space" -v bytes="$(wc -c <"$shapes/random-numbers")" 'BEGIN { printf "%.2f", space / bytes }')"
done
echo "$line |" | tee -a "$work/summary.txt"
rm -rf "$shapes"

# Tie groups whose queues would turn many times: TIE_GROUPS groups (2000) of
# TIE_MEMBERS members (4000) each, numbers of eight digits 1, 2 and 6, each
# group a number of its own; before each round of one member of every group
# stand greater items, as many that every member's b grows by about its
# group's size, so that a queue's turns would move some TIE_GROUPS x
# TIE_MEMBERS^2 / 4 members in all (for groups of the square root of the
# items, the items to the power 1.5); beside random numbers as many, in
# memory and beyond it.
groups="${TIE_GROUPS:-2000}"
members="${TIE_MEMBERS:-4000}"
greater=$((members > groups / 2 ? members - groups / 2 : 0))
ties="$work/long-turns"
awk -v groups="$groups" -v members="$members" -v greater="$greater" 'BEGIN {
  split("1 2 6", digit, " ")
  for (g = 0; g < groups; g++) {
    number = ""
    rest = g
    for (k = 0; k < 8; k++) { number = digit[rest % 3 + 1] number; rest = int(rest / 3) }
    name[g] = number
  }
  for (m = 0; m < members; m++) {
    for (t = 0; t < greater; t++) print "00000000"
    for (g = 0; g < groups; g++) print name[g]
  }
}' >"$ties"
items=$(((greater + groups) * members))
make_numbers "$items" "$work/random-ties"
{
  echo
  echo "| $items items | long turns | random numbers | ratio |"
  echo "|---|---|---|---|"
} | tee -a "$work/summary.txt"
for tie_budget in "" "-S 16M" "-S 1M"; do
  set -- $(medians_in_turns "$external_runs" "LC_ALL=C $cli $tie_budget -T $work/tmp $ties" \
    "LC_ALL=C $cli $tie_budget -T $work/tmp $work/random-ties")
  awk -v name="${tie_budget:-in memory}" -v ties="$1" -v random="$2" \
    'BEGIN { printf "| %s | %.2f s | %.2f s | %.2f |\n", name, ties, random, ties / random }' |
    tee -a "$work/summary.txt"
done
rm -f "$ties" "$work/random-ties"

