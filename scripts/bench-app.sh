#!/bin/sh
# Measures the window's performance in Xvfb, each figure a ratio of medians
# taken in one run, so that a shared or slow machine weighs on both sides:
#   - start-up to the first shown frame, quirkrank against a plain Qt program
#     with the same five controls (both built to quit after that frame);
#   - a click on a series of 1 MiB against what Qt alone spends on putting
#     texts of that size into two of its line edits, with Qt's time for one;
#   - texts of 256 KiB, 1 MiB and 10 MiB in either box: the idle window's CPU
#     with the focus in the box, and the time a key press and a click in the
#     box take to be handled and drawn, beside a bare QLineEdit's.
#
# usage: scripts/bench-app.sh [START_UP_REPEATS [CLICK_REPEATS [LONG_TEXT_REPEATS]]]
set -eu
cd "$(dirname "$0")/.."

# The release preset configures the tests and the benchmarks too.
./scripts/install-deps.sh window tests benchmarks
cmake --preset release
cmake --build --preset release -j "$(nproc)" \
  --target quirkrank_first_frame plain_window startup_bench click_bench long_text_bench

. ./scripts/lib/wait.sh
. ./scripts/lib/xvfb.sh
trap xvfb_stop EXIT
xvfb_start

bench=build/release/qt/bench
export LC_ALL=en_US.UTF-8 QT_QPA_PLATFORM=xcb
"$bench/startup_bench" "${1:-31}" "$bench/quirkrank_first_frame" "$bench/plain_window"
"$bench/click_bench" "${2:-7}"
"$bench/long_text_bench" "${3:-5}"
"$bench/long_text_bench" plain "${3:-5}"
