#!/bin/sh
# Measures the Python module (a release build) against Python's own sorted(),
# NumPy's argsort of the numbers' texts and the engine's own time on the same
# numbers, and times its import: ratios of medians taken in one run, printed
# as a Markdown table, as docs/performance.md shows it.
#
# usage: scripts/bench-python.sh [ROUNDS]     (default 21)
set -eu
cd "$(dirname "$0")/.."

# The release preset configures the tests and the benchmarks too.
./scripts/install-deps.sh window tests benchmarks python
cmake --preset release
cmake --build --preset release -j "$(nproc)" --target quirkrank_python python_engine_bench

# Debian's own interpreter, whose NumPy the module is measured with.
PYTHONPATH="$PWD/build/release/python/package" /usr/bin/python3 python/bench/bench_module.py \
  build/release/python/bench/python_engine_bench "$@"
