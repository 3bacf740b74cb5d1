#!/bin/sh
# The web page's figures, in headless Chromium and Firefox ESR, as a
# Markdown table of medians over repeats (QUIRKRANK_BENCH_REPEATS, 31 by
# default), ratios measured in one run, each against what the browser takes
# anyway: the engine in WebAssembly in Chromium against the same program
# built natively and run on one processor; the files' compressed size; the
# page ready against the same page with an empty module, and against a bare
# page of the same five controls without a script; a key press in a box of a
# MiB, in the page and in the bare page; and the click on a MiB against
# setting both boxes' texts. QUIRKRANK_BENCH_SAMPLES=FILE also writes every
# time taken into FILE, as JSON, for the spread behind the medians.
set -eu
cd "$(dirname "$0")/.."
[ -f build/web/CMakeCache.txt ] || cmake --preset web
cmake --build --preset web --target web_page web_engine_bench
# The native engine, built as the release build does, without the windows.
native=build/web-bench-native
cmake -S . -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUIRKRANK_BUILD_APP=OFF \
  -DBUILD_TESTING=OFF >/dev/null
cmake --build "$native" --target quirkrank_engine >/dev/null
c++ -std=c++20 -O3 -DNDEBUG -Iengine/include web/bench/engine_bench.cpp \
  "$native/engine/libquirkrank.a" -o "$native/engine_bench"
native_times=$(taskset -c 0 "$native/engine_bench")
exec node web/bench/bench.mjs build/web/web/site build/web/web/bench "$native_times"
