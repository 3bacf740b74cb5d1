#!/bin/sh
# Builds quirkRank in release mode and starts it.
set -eu
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
cmake --preset release
cmake --build --preset release -j "$(nproc)"
exec ./build/release/qt/quirkrank
