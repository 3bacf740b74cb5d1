#!/bin/sh
# Builds quirkRank and runs every test: first the sanitizer build (unit tests,
# the window's tests offscreen and in Xvfb, and a bounded fuzzing run), then
# the Windows builds, 32- and 64-bit, cross-built and tested under Wine, then
# the development build. The summary that closes the output is CTest's for
# the development build.
set -eu
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
jobs="$(nproc)"

cmake --preset asan
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"

for windows in windows-x86 windows-x64; do
  cmake --preset "$windows"
  cmake --build --preset "$windows" -j "$jobs"
  ctest --preset "$windows" -j "$jobs"
done

cmake --preset dev
cmake --build --preset dev -j "$jobs"
ctest --preset dev -j "$jobs"
