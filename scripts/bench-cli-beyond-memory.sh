#!/bin/sh
# Orders, without any option, a file larger than the memory the program may
# use, and says how long it took and how much memory it held. The machine is
# made smaller by a memory control group (cgroup v2's memory.max, else v1's
# memory.limit_in_bytes) of LIMIT bytes that the program runs in, so that a
# file larger than the group's memory needs far less disk than one larger than
# the whole machine's: the file, and its runs in the temporary folder
# (about 1.5 times the file), must fit on the disk.
#
# The file holds COUNT random whole numbers of 1 to 10 digits, one a line.
# The result goes through md5sum and is compared with the result of the same
# file with -S BUDGET outside the group; the script also checks that the
# group's memory never ran out (its OOM kills and the program's status) and
# prints one Markdown table.
# Needs root (it runs as_root for the control group) and
# COUNT * 6.5 * 2 bytes of disk in the build folder.
#
# usage: scripts/bench-cli-beyond-memory.sh [COUNT [LIMIT [BUDGET]]]
#        (defaults: 1600000000 numbers, about 10.4 GB; LIMIT 8G; BUDGET 1G)
set -eu
cd "$(dirname "$0")/.."
. scripts/lib/as_root.sh
. scripts/lib/numbers.sh

count="${1:-1600000000}"
limit="${2:-8G}"
budget="${3:-1G}"

./scripts/install-deps.sh window tests benchmarks
cmake --preset release
cmake --build --preset release -j "$(nproc)" --target quirkrank-cli

cli="$PWD/build/release/cli/quirkrank-cli"
work="$PWD/build/release/bench-cli-beyond-memory"
mkdir -p "$work/tmp"
numbers="$work/numbers-$count.txt"
group=""
cleanup() {
  rm -f "$numbers" "$numbers".part-*
  rm -rf "$work/tmp"
  if [ -n "$group" ] && [ -d "$group" ]; then as_root rmdir "$group" || true; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

make_numbers "$count" "$numbers"
bytes="$(wc -c <"$numbers")"
echo "$count numbers, $bytes bytes; group limit $limit; $(nproc) cores"
df -h "$work" | tail -1

# The run without options: GNU time gives its time, peak and status (on its
# last line: a signal's end is written on a line before it); the progress
# line's phases are stamped with the seconds since the start as they change.
run="env TMPDIR='$work/tmp' /usr/bin/time -f '%e %M %x' -o '$work/time' '$cli' --progress \
'$numbers' | md5sum >'$work/whole.md5'"
stamp_phases() {
  perl -e 'use Time::HiRes qw(time); $start = time; $/ = "\r"; $| = 1;
    while (<STDIN>) {
      next unless /^([a-z][a-z ]*[a-z])/;
      if ($1 ne $phase) { $phase = $1; printf "%.1f s: %s\n", time - $start, $phase; }
    }'
}
group_peak="-"
oom_kills="-"
if [ "$limit" = none ]; then
  script -qfec "$run" /dev/null | stamp_phases >"$work/phases" || true
else
  # The control group, v2 where the unified hierarchy has the memory controller.
  limit_bytes="$(numfmt --from=iec "$limit")"
  if grep -qw memory /sys/fs/cgroup/cgroup.controllers 2>/dev/null; then
    group="/sys/fs/cgroup/quirkrank-bench-$$"
    as_root mkdir "$group"
    echo "$limit_bytes" | as_root tee "$group/memory.max" >/dev/null
    echo 0 | as_root tee "$group/memory.swap.max" >/dev/null 2>&1 || true
    peak_file="$group/memory.peak"
    kills() { grep -w oom_kill "$group/memory.events" | cut -d' ' -f2; }
  else
    group="/sys/fs/cgroup/memory/quirkrank-bench-$$"
    as_root mkdir "$group"
    echo "$limit_bytes" | as_root tee "$group/memory.limit_in_bytes" >/dev/null
    peak_file="$group/memory.max_usage_in_bytes"
    kills() { grep -w oom_kill "$group/memory.oom_control" | cut -d' ' -f2; }
  fi
  as_root sh -c 'echo $$ >"$1/cgroup.procs"; shift; exec "$@"' sh "$group" \
    script -qfec "$run" /dev/null | stamp_phases >"$work/phases" || true
  group_peak="$(($(cat "$peak_file" 2>/dev/null || echo 0) / 1048576)) MiB"
  oom_kills="$(kills)"
fi
set -- $(tail -n 1 "$work/time")
seconds="$1"
peak_kib="$2"
status="$3"
grep -q 'terminated by signal' "$work/time" && status="$(head -n 1 "$work/time")"

# The same file with an explicit budget, outside the group.
"$cli" -S "$budget" -T "$work/tmp" "$numbers" | md5sum >"$work/budget.md5"
same=no
cmp -s "$work/whole.md5" "$work/budget.md5" && same=yes

echo
echo "Phases of the run without options, from its start:"
cat "$work/phases"

echo
echo "| numbers | file | group limit | time | peak resident | group's peak (with page cache) | OOM kills | status | same as -S $budget |"
echo "|---|---|---|---|---|---|---|---|---|"
awk -v count="$count" -v bytes="$bytes" -v limit="$limit" -v seconds="$seconds" \
  -v peak="$peak_kib" -v group_peak="$group_peak" -v oom_kills="$oom_kills" -v status="$status" \
  -v same="$same" 'BEGIN {
    printf "| %.1e | %.1f GB | %s | %.1f s | %.0f MiB | %s | %s | %s | %s |\n", count,
      bytes / 1e9, limit, seconds, peak / 1024, group_peak, oom_kills, status, same
  }'
[ "$status" = 0 ] && [ "$same" = yes ]
