#!/bin/sh
# Builds the window in release mode and opens it. It installs only what
# building and running the window needs (install-deps.sh window), and builds
# the program alone (the preset `window`: no tests, no benchmarks) in a tree
# of its own, build/window.
set -eu
cd "$(dirname "$0")/.."

./scripts/install-deps.sh window
cmake --preset window
cmake --build --preset window -j "$(nproc)"
exec ./build/window/qt/quirkrank
