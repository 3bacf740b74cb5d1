#!/bin/sh
# The web page's figures, in headless Chromium and Firefox ESR, as a
# Markdown table of medians over repeats, ratios measured in one run: the
# engine in WebAssembly in Chromium against the same program built natively
# and run on one processor; the page ready against a bare page of the same
# five controls; the files' compressed size; a key press in a box of a MiB,
# in the page and in the bare page;
# and the click on a MiB against setting both boxes' texts.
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
