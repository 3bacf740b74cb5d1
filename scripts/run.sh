#!/bin/sh
# Builds the window in release mode and opens it. It installs only what
# building and running the window needs (install-deps.sh window), and builds
# the program alone, without the tests and benchmarks that the release
# preset adds, in a tree of its own (build/window), so that the release tree
# keeps them.
set -eu
cd "$(dirname "$0")/.."

./scripts/install-deps.sh window
cmake --preset release -B build/window -DCMAKE_INSTALL_PREFIX="$PWD/build/window/install" \
  -DBUILD_TESTING=OFF -DQUIRKRANK_BUILD_BENCHMARKS=OFF
cmake --build build/window -j "$(nproc)" --target quirkrank
exec ./build/window/qt/quirkrank
