#!/bin/sh
# quirkRank.exe under Wine in a real X server, driven as a user drives it:
# xdotool clicks and types, and every box is read back through the clipboard
# (click into it, Ctrl+End and Shift+Ctrl+Home, since Wine's edit control
# ignores Ctrl+A, then Ctrl+C). Before each copy the clipboard gets a marker,
# so that a copy that did nothing cannot pass. The failure report's texts are
# read through the Win32 API by window_texts.exe, run in the same Wine.
#
# usage: real_window_test.sh PROGRAM WINDOW_TEXTS EXPECTED_CLICK SCRIPTS_LIB PREFIX
set -eu
program="$1"
window_texts="$2"
expected_click="$3"
# shellcheck source=../../scripts/lib/wait.sh
. "$4/wait.sh"
# shellcheck source=../../scripts/lib/xvfb.sh
. "$4/xvfb.sh"
# shellcheck source=../../scripts/lib/wine-desktop.sh
. "$4/wine-desktop.sh"
# shellcheck source=../../scripts/lib/checks.sh
. "$4/checks.sh"
# shellcheck source=../../scripts/lib/layout.sh
. "$4/layout.sh"
wine_run="$4/wine-run.sh"
prefix="$5"

app=""
work="$(mktemp -d)"
cleanup() {
  wine_desktop_stop
  if [ -n "$app" ]; then wait "$app" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Points inside the controls, in the window's client coordinates.
edit1="$(control_centre "$4" Edit1)"
button1="$(control_centre "$4" Button1)"
edit2="$(control_centre "$4" edit2)"

at() { # CONTROL, then xdotool commands to chain after a click into it
  control="$1"
  shift
  xdotool windowactivate --sync "$window"
  # shellcheck disable=SC2086 # the control is two coordinates
  xdotool mousemove --window "$window" $control click 1 "$@"
}
select_all="key ctrl+End key shift+ctrl+Home"
read_box() { # CONTROL
  xvfb_mark_clipboard
  # shellcheck disable=SC2086 # the selection is several commands
  at "$1" $select_all key ctrl+c
  wine_desktop_copied
}
# Typing at the end of a box and reading it back gives exactly what was typed
# only when the box was empty; the box is emptied again afterwards.
box_is_empty() { # CONTROL
  xvfb_mark_clipboard
  # shellcheck disable=SC2086
  at "$1" key ctrl+End type Z
  # shellcheck disable=SC2086
  at "$1" $select_all key ctrl+c
  if [ "$(wine_desktop_copied)" = Z ]; then echo yes; else echo no; fi
  # shellcheck disable=SC2086
  at "$1" $select_all key BackSpace
}
type_series() { # TEXT
  # shellcheck disable=SC2086
  at "$edit1" $select_all key BackSpace
  if [ -n "$1" ]; then xdotool type --delay 20 "$1"; fi
}
press_button() {
  at "$button1"
}
# The texts of the window titled exactly NAME, read through the Win32 API:
# its caption, its owner's, and its children's.
window_texts() { # NAME
  "$wine_run" "$prefix" "$window_texts" "$1" 120 | tr -d '\r'
}
# Reads the series box's text and the result box's, one line each, into
# $work/boxes until their first LINES lines are those of EXPECTED, or for a
# minute.
boxes_read_as() { # EXPECTED LINES
  window_texts quirkRank | sed -n 's/^Edit: //p' >"$work/boxes"
  [ "$(head -n "$2" "$work/boxes")" = "$(head -n "$2" "$1")" ]
}
boxes_until() { # EXPECTED LINES
  wait_for 60 boxes_read_as "$1" "$2" || true
}
no_report_shown() {
  if [ -z "$(xvfb_windows quirkrank)" ]; then echo yes; else echo no; fi
}
running() {
  if kill -0 "$app" 2>/dev/null; then echo yes; else echo no; fi
}

wine_desktop_start "$wine_run" "$prefix"
"$wine_run" "$prefix" "$program" &
app=$!
window="$(xvfb_wait_window quirkRank)"

check "series box at start-up" "4" "$(read_box "$edit1")"
check "result box at start-up is empty" yes "$(box_is_empty "$edit2")"

# What a click does, each case clicked twice: what is typed (nothing on the
# first line, which runs at start-up), the series box and the result box after
# the click, and the failure report's text, if any. The first report is closed
# with Enter, the second with Escape; the case after it shows the next click
# working.
rule="---------------------------"
first_report=yes
while IFS='|' read -r typed series result report; do
  if [ "$typed" != "(as started)" ]; then type_series "$typed"; fi
  for click in first second; do
    what="'$typed', $click click:"
    press_button
    if [ -n "$report" ]; then
      xvfb_wait_window quirkrank >/dev/null
      check "$what the report's caption, owner, icon, button and text" \
        "$(printf '%s\n' "caption: quirkrank" "owner: quirkRank" "Static: [icon]" \
          "Button: OK" "Static: $report" | sort)" \
        "$(window_texts quirkrank | sort)"
      report_window="$(xvfb_wait_window quirkrank)"
      xdotool windowactivate --sync "$report_window"
      if [ "$first_report" = yes ]; then
        xvfb_mark_clipboard
        xdotool key ctrl+c
        check "$what Ctrl+C copies the report's caption and text" \
          "$(printf '%s\n' "$rule" quirkrank "$rule" "$report" "$rule" OK "$rule")" \
          "$(wine_desktop_copied | sed 's/ *$//')"
        xdotool key Return
        check "$what Enter closes the report" yes \
          "$(xvfb_wait_gone quirkrank && echo yes || echo no)"
        first_report=no
      else
        xdotool key Escape
        check "$what Escape closes the report" yes \
          "$(xvfb_wait_gone quirkrank && echo yes || echo no)"
      fi
    fi
    if [ -n "$series" ]; then
      check "$what series box" "$series" "$(read_box "$edit1")"
    else
      check "$what series box is empty" yes "$(box_is_empty "$edit1")"
    fi
    if [ -n "$result" ]; then
      check "$what result box" "$result" "$(read_box "$edit2")"
    else
      check "$what result box is empty" yes "$(box_is_empty "$edit2")"
    fi
    if [ -z "$report" ]; then check "$what no report" yes "$(no_report_shown)"; fi
  done
done <<EOF
(as started)|4|4 |
1 2 3|1,2,3|1 3 2 |
3  1|3,,1|1  3 |
|||
1 2 x|1,2,x||'x' is not a valid integer value.
3 1|3,1|1 3 |
EOF

# The keyboard: Tab and Shift+Tab move through the series box, the button and
# the result box, round and round, and Space on the button clicks it. Each box
# is read by copying from where the focus is.
copy_focused() {
  xvfb_mark_clipboard
  # shellcheck disable=SC2086
  xdotool $select_all key ctrl+c
  wine_desktop_copied
}
type_series "2 1"
xdotool key shift+Tab shift+Tab space
check "Shift+Tab twice from the series box, then Space, clicks" "1 2 " "$(read_box "$edit2")"
# shellcheck disable=SC2086
at "$edit1" $select_all type "3 1 2"
xdotool key Tab space Tab
check "Tab, Space: the click; Tab: the result box" "1 3 2 " "$(copy_focused)"
xdotool key Tab
check "Tab from the result box: the series box" "3,1,2" "$(copy_focused)"
xdotool key shift+Tab
check "Shift+Tab from the series box: the result box" "1 3 2 " "$(copy_focused)"
xdotool key shift+Tab shift+Tab
check "Shift+Tab from the result box and the button: the series box" "3,1,2" \
  "$(copy_focused)"

type_series "2 1"
at "$edit1" key Return
check "Enter in the series box leaves it as typed" "2 1" "$(read_box "$edit1")"
check "Enter in the series box sorts nothing" "1 3 2 " "$(read_box "$edit2")"
check "Enter in the series box shows no report" yes "$(no_report_shown)"

# A series longer than an edit control's default cap of 32,767 characters,
# pasted, comes through whole, and the click sorts all of it as the engine
# does. Wine's edit control lays out its whole line at every key, which takes
# seconds at this length, so these boxes are read through the Win32 API,
# until they show what is expected or a minute has passed, and this comes
# last.
awk 'BEGIN {
  srand(20240601)
  while (length(text) < 45000) {
    text = text (text == "" ? "" : (rand() < 0.2 ? ", " : " ")) int(rand() * 10 ^ (1 + int(rand() * 5)))
  }
  printf "%s", text
}' >"$work/long"
long="$(cat "$work/long")"
"$wine_run" "$prefix" "$expected_click" <"$work/long" | tr -d '\r' >"$work/long-expected"
xclip -i -selection clipboard "$work/long"
# shellcheck disable=SC2086
at "$edit1" $select_all key ctrl+v
printf '%s\n' "$long" >"$work/long-pasted"
boxes_until "$work/long-pasted" 1
check_long "a pasted series of more than 32767 characters" "$long" "$(sed -n 1p "$work/boxes")"
press_button
boxes_until "$work/long-expected" 2
check_long "the long series after a click" "$(sed -n 1p "$work/long-expected")" \
  "$(sed -n 1p "$work/boxes")"
check_long "the long series' result" "$(sed -n 2p "$work/long-expected")" \
  "$(sed -n 2p "$work/boxes")"

check "the program is still running" yes "$(running)"
xdotool windowactivate --sync "$window" key alt+F4
program_ended() { [ "$(running)" = no ]; }
if wait_for 60 program_ended; then ended=yes; else ended=no; fi
status=0
wait "$app" || status=$?
app=""
check "closing the window ends the program, with status 0" "yes 0" "$ended $status"

checks_summary
