#!/bin/sh
# Measures the engine against its baselines (Google Benchmark), under the C
# collation, glibc's C.UTF-8, a real English one and an Albanian one, which
# disagrees with byte order. Each run ends with a table of ratios of median
# times measured in that run. The repetitions of all benchmarks are
# interleaved in random order, so that a change in the machine's speed (the
# memory's, on a shared machine, moves by a fifth from one second to the
# next) falls on both sides of a ratio alike rather than on one block; and
# there are many short repetitions rather than a few long ones, so that the
# median is that of many moments. A run takes some 2 minutes a collation.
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
for collation in C C.UTF-8 en_US.UTF-8 sq_AL.UTF-8; do
  LC_ALL="$collation" ./build/release/engine/bench/engine_bench \
    --benchmark_repetitions="$repetitions" --benchmark_min_time=0.2 \
    --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true "$@"
done
