#!/bin/sh
# Builds quirkRank and runs every test: first the sanitizer build (unit tests,
# the window's tests offscreen and in Xvfb, and a bounded fuzzing run), then
# the Windows builds, 32- and 64-bit, cross-built and tested under Wine, then
# the development build. The summary that closes the output is CTest's for
# the development build.
set -eu
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
# Each build is one workflow preset: configure, build, test. Ninja builds on
# every core anyway; CTest runs as many tests at once as there are cores.
CTEST_PARALLEL_LEVEL="$(nproc)"
export CTEST_PARALLEL_LEVEL

for workflow in asan windows-x86 windows-x64 dev; do
  cmake --workflow --preset "$workflow"
done
