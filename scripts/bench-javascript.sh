#!/bin/sh
# The npm package's figures in Node.js, as a Markdown table of medians over
# repeats, ratios measured in one run: its import, the size of its files,
# the first call under a collation, sorted() against Array.prototype.sort(),
# and series() and sorted() against the native engine on one processor, on
# the same series.
set -eu
cd "$(dirname "$0")/.."
[ -f build/web/CMakeCache.txt ] || cmake --preset web
cmake --build --preset web --target npm_package
# The native engine and the click's shared steps, built as the release
# build does, without the windows.
native=build/javascript-bench-native
cmake -S . -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUIRKRANK_BUILD_APP=OFF \
  -DBUILD_TESTING=OFF >/dev/null
cmake --build "$native" --target quirkrank_engine quirkrank_frontend >/dev/null
c++ -std=c++20 -O3 -DNDEBUG -Iengine/include -Ifrontend/include web/bench/package_native_bench.cpp \
  "$native/frontend/libquirkrank_frontend.a" "$native/engine/libquirkrank.a" -o "$native/package_native_bench"
exec node web/bench/package_bench.mjs build/web/web/package/quirkrank "$native/package_native_bench"
