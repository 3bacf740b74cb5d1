#!/bin/sh
# The program where no window can be opened: without DISPLAY, with a DISPLAY
# that no X server answers, and with one that names no display at all. Each
# time it must say on standard error what is missing, in one line, and end
# with status 1, not by a signal.
#
# usage: no_display_test.sh PROGRAM SCRIPTS_LIB
set -eu
program="$1"
# shellcheck source=../../scripts/lib/checks.sh
. "$2/checks.sh"

# A display number that no server on this machine holds.
silent=99
while [ -e "/tmp/.X11-unix/X$silent" ]; do silent=$((silent + 1)); done

out="$(mktemp)"
err="$(mktemp)"
trap 'rm -f "$out" "$err"' EXIT

run() { # WHAT EXPECTED_MESSAGE ENVIRONMENT...
  what="$1"
  message="$2"
  shift 2
  status=0
  # Core dumps off, so that a crash costs no disk; it still shows as 134.
  (ulimit -c 0 && exec env -u DISPLAY -u WAYLAND_DISPLAY -u WAYLAND_SOCKET -u QT_QPA_PLATFORM \
    -u XDG_SESSION_TYPE "$@" "$program") >"$out" 2>"$err" </dev/null || status=$?
  check "$what: exit status" 1 "$status"
  check "$what: the message" "quirkrank: cannot open the window: $message." "$(cat "$err")"
  check "$what: nothing on standard output" "" "$(cat "$out")"
}

run "no DISPLAY" "DISPLAY is not set, and WAYLAND_DISPLAY is not set"
run "no server at DISPLAY" \
  "the X display ':$silent' does not answer, and WAYLAND_DISPLAY is not set" DISPLAY=":$silent"
run "DISPLAY names no display" \
  "the display name 'garbage' names no X display, and WAYLAND_DISPLAY is not set" DISPLAY=garbage
run "X11 asked for, none there" "DISPLAY is not set" QT_QPA_PLATFORM=xcb
run "Wayland asked for, no compositor" \
  "the Wayland compositor 'absent' does not answer" \
  QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=absent XDG_RUNTIME_DIR=/nonexistent

checks_summary
