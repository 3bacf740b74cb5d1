#!/bin/sh
# Builds the web page when needed and serves it on 127.0.0.1 for trying it
# locally; it prints the address. Options go to web/tools/serve.mjs:
# --port N (default: a free one), --base /sub/path/ (default: /).
set -eu
cd "$(dirname "$0")/.."
[ -f build/web/CMakeCache.txt ] || cmake --preset web
cmake --build --preset web --target web_page
exec node web/tools/serve.mjs build/web/web/site "$@"
