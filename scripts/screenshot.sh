#!/bin/sh
# shellcheck disable=SC2154 # the windows' geometry is set by eval, as *_X, *_Y, *_WIDTH, *_HEIGHT
# Takes two screenshots of the window in Xvfb, which draws no window frames:
# the window as it starts (OUTPUT_DIR/screenshot.png), and the window with
# the failure report over it after '1 2 x' (OUTPUT_DIR/screenshot-failure.png).
#
# usage: scripts/screenshot.sh [OUTPUT_DIR]     (docs by default)
set -eu
cd "$(dirname "$0")/.."
out="${1:-docs}"
mkdir -p "$out"

# The release preset configures the tests and the benchmarks too.
./scripts/install-deps.sh window tests benchmarks
cmake --preset release
cmake --build --preset release -j "$(nproc)" --target quirkrank

. ./scripts/lib/wait.sh
. ./scripts/lib/xvfb.sh
. ./scripts/lib/layout.sh
app=""
cleanup() {
  if [ -n "$app" ]; then kill "$app" 2>/dev/null || true; fi
  xvfb_stop
}
trap cleanup EXIT
xvfb_start 1280x1024x24
export LC_ALL=en_US.UTF-8 QT_QPA_PLATFORM=xcb

# Away from the window, so that no control is drawn under the pointer.
xdotool mousemove 0 0
build/release/qt/quirkrank &
app=$!
window="$(xvfb_wait_window quirkRank)"
# Nothing tells from outside when the first frame has been drawn.
sleep 1
import -window "$window" "$out/screenshot.png"

xdotool windowfocus --sync "$window"
edit1="$(control_centre scripts/lib Edit1)"
button1="$(control_centre scripts/lib Button1)"
# shellcheck disable=SC2086 # each point is two coordinates
xdotool mousemove --window "$window" $edit1 click 1 key ctrl+a type "1 2 x"
# shellcheck disable=SC2086
xdotool mousemove --window "$window" $button1 click 1 mousemove 0 0
report="$(xvfb_wait_window quirkrank)"
sleep 1
# The part of the screen that holds the window and the report, with a margin.
eval "$(xdotool getwindowgeometry --shell "$window" | sed 's/^/window_/')"
eval "$(xdotool getwindowgeometry --shell "$report" | sed 's/^/report_/')"
left=$((window_X < report_X ? window_X : report_X))
top=$((window_Y < report_Y ? window_Y : report_Y))
right=$((window_X + window_WIDTH > report_X + report_WIDTH ? window_X + window_WIDTH : report_X + report_WIDTH))
bottom=$((window_Y + window_HEIGHT > report_Y + report_HEIGHT ? window_Y + window_HEIGHT : report_Y + report_HEIGHT))
margin=16
import -window root -crop "$((right - left + 2 * margin))x$((bottom - top + 2 * margin))+$((left - margin))+$((top - margin))" \
  +repage "$out/screenshot-failure.png"
echo "Wrote $out/screenshot.png and $out/screenshot-failure.png"
