#!/bin/sh
# The program in a real X server, driven as a user drives it: xdotool clicks
# and types, and every box is read back through the clipboard (click into it,
# Ctrl+A, Ctrl+C), as is the failure report (Ctrl+C). Before each copy the
# clipboard gets a marker, so that a copy that did nothing cannot pass. The
# window must carry the program's icon and the class by which task bars find
# its desktop entry.
#
# usage: real_window_test.sh PROGRAM SCRIPTS_LIB DESKTOP_ENTRY
set -eu
program="$1"
# shellcheck source=../../scripts/lib/wait.sh
. "$2/wait.sh"
# shellcheck source=../../scripts/lib/xvfb.sh
. "$2/xvfb.sh"
# shellcheck source=../../scripts/lib/checks.sh
. "$2/checks.sh"
# shellcheck source=../../scripts/lib/layout.sh
. "$2/layout.sh"
scripts_lib="$2"
desktop_entry="$3"

app=""
cleanup() {
  stop_process "$app" ""
  xvfb_stop
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# _NET_WM_ICON holds a width, a height and that many ARGB pixels for each size
# of the icon; the first size must be there whole, with opaque pixels in it.
icon_is_drawn() {
  xprop -id "$window" -notype 32c _NET_WM_ICON | awk -F ' = ' '
    { n = split($2, value, ", "); width = value[1]; height = value[2] }
    END {
      opaque = 0
      for (i = 3; i <= 2 + width * height && i <= n; i++) if (value[i] >= 4278190080) opaque++
      print (width > 0 && height > 0 && n >= 2 + width * height && opaque > 0) ? "yes" : "no"
    }'
}
# The first of the two names in WM_CLASS, the one that X11 task bars compare
# with a desktop entry's StartupWMClass.
window_class() {
  xprop -id "$window" -notype WM_CLASS | sed -n 's/^WM_CLASS = "\([^"]*\)".*/\1/p'
}

# The middles of the controls, in the window's own coordinates, from the
# layout table that the window is built from.
edit1="$(control_centre "$scripts_lib" Edit1)"
button1="$(control_centre "$scripts_lib" Button1)"
edit2="$(control_centre "$scripts_lib" edit2)"

at() { # CONTROL, then xdotool commands to chain after a click into it
  control="$1"
  shift
  xdotool windowfocus --sync "$window"
  # shellcheck disable=SC2086 # the control is two coordinates
  xdotool mousemove --window "$window" $control click 1 "$@"
}
read_box() { # CONTROL
  xvfb_mark_clipboard
  at "$1" key ctrl+a key ctrl+c
  xvfb_copied
}
# Typing at the end of a box and reading it back gives exactly what was typed
# only when the box was empty; the box is emptied again afterwards.
box_is_empty() { # CONTROL
  xvfb_mark_clipboard
  at "$1" key End type Z
  at "$1" key ctrl+a key ctrl+c
  if [ "$(xvfb_copied)" = Z ]; then echo yes; else echo no; fi
  at "$1" key ctrl+a key BackSpace
}
type_series() { # TEXT
  at "$edit1" key ctrl+a type --delay 20 "$1"
}
press_button() {
  at "$button1"
}
# The X11 primary selection, once it holds TEXT, or what it holds after a
# minute.
primary_is() { # TEXT
  [ "$(xclip -o -selection primary 2>/dev/null || true)" = "$1" ]
}
primary_selection() { # TEXT
  wait_for 60 primary_is "$1" || true
  xclip -o -selection primary 2>/dev/null || true
}

xvfb_start
"$program" &
app=$!
window="$(xvfb_wait_window quirkRank)"

check "the window carries the icon" yes "$(icon_is_drawn)"
check "the window's class is the desktop entry's" \
  "$(sed -n 's/^StartupWMClass=//p' "$desktop_entry")" "$(window_class)"

check "series box at start-up" "4" "$(read_box "$edit1")"
check "result box at start-up is empty" yes "$(box_is_empty "$edit2")"
press_button
check "a click without typing" "4 " "$(read_box "$edit2")"

type_series "1 2 3"
press_button
check "series box after a click" "1,2,3" "$(read_box "$edit1")"
check "result box after a click" "1 3 2 " "$(read_box "$edit2")"

type_series "1 2 x"
press_button
report="$(xvfb_wait_window quirkrank)"
xdotool windowfocus --sync "$report"
xvfb_mark_clipboard
xdotool key ctrl+c
rule="---------------------------"
check "the report, copied with Ctrl+C" \
  "$(printf '%s\n' "$rule" quirkrank "$rule" "'x' is not a valid integer value." "$rule" "OK   " "$rule")" \
  "$(xvfb_copied)"
xdotool key Return
check "Enter closes the report" yes "$(xvfb_wait_gone quirkrank && echo yes || echo no)"
check "series box after a failure" "1,2,x" "$(read_box "$edit1")"
check "result box after a failure is empty" yes "$(box_is_empty "$edit2")"

type_series "3 1"
press_button
check "the click after a failure" "1 3 " "$(read_box "$edit2")"

type_series "2 1"
at "$edit1" key Return
check "Enter in the series box leaves it as typed" "2 1" "$(read_box "$edit1")"
check "Enter in the series box sorts nothing" "1 3 " "$(read_box "$edit2")"

# A selection made with the keys becomes the primary selection, and a
# middle click in the other box pastes it there.
at "$edit2" key ctrl+a key BackSpace
type_series "5 6"
# Without another click, which so soon after the first would be a double one.
xdotool key shift+Home
check "a selection in the series box is the primary selection" "5 6" "$(primary_selection "5 6")"
xdotool mousemove --window "$window" $edit2 click 2
check "a middle click pastes the primary selection" "5 6" "$(read_box "$edit2")"

check "the program is still running" yes "$(kill -0 "$app" 2>/dev/null && echo yes || echo no)"
checks_summary
