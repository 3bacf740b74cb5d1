#!/bin/sh
# shellcheck disable=SC2154 # the windows' geometry is set by eval, as *_X, *_Y, *_WIDTH, *_HEIGHT
# Takes two screenshots of the Windows window (the 32-bit build) under Wine in
# Xvfb, where openbox draws the title bars: the window as it starts
# (OUTPUT_DIR/screenshot-windows.png), and the window with the failure report
# after '1 2 x' (OUTPUT_DIR/screenshot-windows-failure.png).
#
# usage: scripts/screenshot-windows.sh [OUTPUT_DIR]     (docs by default)
set -eu
cd "$(dirname "$0")/.."
out="${1:-docs}"
mkdir -p "$out"

# Xvfb, xdotool and the rest of the tests' tools drive the windows.
./scripts/install-deps.sh windows tests
cmake --preset windows-x86
cmake --build --preset windows-x86 -j "$(nproc)" --target quirkRank
program=build/windows-x86/win32/quirkRank.exe

. ./scripts/lib/wait.sh
. ./scripts/lib/xvfb.sh
. ./scripts/lib/wine-desktop.sh
trap wine_desktop_stop EXIT
# A prefix of its own, with the face the window was designed in; on a screen
# of 1024 x 768 the report, which Wine centres on it, stands clear of the boxes.
wine_desktop_start "$PWD/scripts/lib/wine-run.sh" "$PWD/build/windows-x86/screenshot-prefix" 1024x768x24

# Away from the window, so that no control is drawn under the pointer.
xdotool mousemove 0 0
wine_desktop_run "$program" &
window="$(xvfb_wait_window quirkRank)"
# Nothing tells from outside when the first frame has been drawn.
sleep 2
import -frame -window "$window" "$out/screenshot-windows.png"

# The series box has the focus, its text selected: typing replaces it.
xdotool windowactivate --sync "$window"
xdotool type --delay 30 "1 2 x"
xdotool key Tab space
report="$(xvfb_wait_window quirkrank)"
sleep 2
# The part of the screen that holds the window and the report, with the
# frames that openbox draws around them, and a margin.
outer() {
  # xwininfo tells where the client area is on the screen (xdotool counts the
  # title bar twice under openbox); _NET_FRAME_EXTENTS is the frame around it:
  # left, right, top, bottom.
  info="$(xwininfo -id "$2")"
  x="$(echo "$info" | sed -n 's/.*Absolute upper-left X: *//p')"
  y="$(echo "$info" | sed -n 's/.*Absolute upper-left Y: *//p')"
  width="$(echo "$info" | sed -n 's/.*Width: *//p')"
  height="$(echo "$info" | sed -n 's/.*Height: *//p')"
  extents="$(xprop -id "$2" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ,)"
  if [ -z "$extents" ]; then extents="0 0 0 0"; fi
  # shellcheck disable=SC2086 # four numbers
  set -- "$1" $extents
  eval "$1_X=$((x - $2)) $1_Y=$((y - $4)) $1_WIDTH=$((width + $2 + $3)) $1_HEIGHT=$((height + $4 + $5))"
}
outer window "$window"
outer report "$report"
margin=16
left=$((window_X < report_X ? window_X : report_X))
top=$((window_Y < report_Y ? window_Y : report_Y))
right=$((window_X + window_WIDTH > report_X + report_WIDTH ? window_X + window_WIDTH : report_X + report_WIDTH))
bottom=$((window_Y + window_HEIGHT > report_Y + report_HEIGHT ? window_Y + window_HEIGHT : report_Y + report_HEIGHT))
left=$((left > margin ? left - margin : 0))
top=$((top > margin ? top - margin : 0))
import -window root -crop "$((right - left + 2 * margin))x$((bottom - top + 2 * margin))+$left+$top" \
  +repage "$out/screenshot-windows-failure.png"
xdotool key Return
echo "Wrote $out/screenshot-windows.png and $out/screenshot-windows-failure.png"
