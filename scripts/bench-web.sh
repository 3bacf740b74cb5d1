#!/bin/sh
# The web page's figures, in headless Chromium (and Firefox for the key
# press), as Markdown tables of medians over repeats, ratios measured in one
# run: the page ready against a bare page of the same five controls, the
# files' compressed size, a key press in a box of a MiB, and the click on a
# MiB against setting both boxes' texts.
set -eu
cd "$(dirname "$0")/.."
[ -f build/web/CMakeCache.txt ] || cmake --preset web
cmake --build --preset web --target web_page
exec node web/bench/bench.mjs build/web/web/site "$@"
