#!/bin/sh
# Measures the Windows window's performance under Wine in Xvfb, for both
# targets, each figure a ratio of medians taken in one run, so that a shared
# or slow machine weighs on both sides:
#   - start-up to the first shown window, quirkRank.exe against a plain Win32
#     program with the same five controls;
#   - a click on a long series against what the window's edit controls alone
#     spend on taking texts of that size, with the time for one box.
#
# usage: scripts/bench-windows.sh [START_UP_REPEATS [CLICK_REPEATS [CHARACTERS]]]
#
# The series has 32,768 characters unless told otherwise, one beyond an edit
# control's default cap: Wine's edit control takes time that grows with the
# square of its text's length (over a second for 32 KiB, four times as long
# for each doubling), so that at 1 MiB each box would take over 20 minutes.
set -eu
cd "$(dirname "$0")/.."

# Xvfb, xdotool and the rest of the tests' tools drive the windows.
./scripts/install-deps.sh windows tests
. ./scripts/lib/wait.sh
. ./scripts/lib/xvfb.sh
. ./scripts/lib/wine-desktop.sh
trap wine_desktop_stop EXIT

for preset in windows-x86 windows-x64; do
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$(nproc)" \
    --target quirkRank plain_window startup_bench click_bench
done

for preset in windows-x86 windows-x64; do
  build="$PWD/build/$preset/win32"
  echo "== $preset"
  # Windows programs see the Unix file system as drive Z:.
  wine_desktop_start ./scripts/lib/wine-run.sh "$build/bench/wine-prefix"
  wine_desktop_run "$build/bench/startup_bench.exe" "${1:-31}" \
    "Z:$build/quirkRank.exe" "Z:$build/bench/plain_window.exe"
  wine_desktop_run "$build/bench/click_bench.exe" "${2:-7}" "${3:-32768}"
  wine_desktop_stop
done
