#!/bin/sh
# The program as a screen reader meets it, on an X server (Xvfb) or on a
# Wayland compositor (headless Weston): a private D-Bus session, on which the
# accessibility bus starts as on a desktop, the program with Qt's AT-SPI
# bridge switched on, and screen_reader_test.py reading and driving it. On
# Wayland the window's title and app id are also read from what the program
# asked of the compositor: the app id is the name under which a Wayland
# desktop looks up the desktop entry, and with it the icon.
#
# usage: screen_reader_test.sh x11|wayland PROGRAM SCRIPTS_LIB DESKTOP_ENTRY
set -eu
display_system="$1"
program="$2"
scripts_lib="$3"
desktop_entry="$4"
here="$(dirname "$0")"
case "$display_system" in
  x11 | wayland) ;;
  *)
    echo "usage: $0 x11|wayland PROGRAM SCRIPTS_LIB DESKTOP_ENTRY" >&2
    exit 2
    ;;
esac
# shellcheck source=../../scripts/lib/wait.sh
. "$scripts_lib/wait.sh"
# shellcheck source=../../scripts/lib/xvfb.sh
. "$scripts_lib/xvfb.sh"
# shellcheck source=../../scripts/lib/weston.sh
. "$scripts_lib/weston.sh"
# shellcheck source=../../scripts/lib/checks.sh
. "$scripts_lib/checks.sh"

bus_dir="$(mktemp -d)"
bus=""
app=""
cleanup() {
  stop_process "$app" ""
  xvfb_stop
  weston_stop
  # The accessibility bus and its registry end with the session bus.
  stop_process "$bus" "$bus_dir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Nothing of the caller's session may take part: its session bus, its
# accessibility bus, or a display of the other system. The accessibility bus
# puts its socket in XDG_RUNTIME_DIR, or else in the home folder, where
# parallel runs would meet.
unset AT_SPI_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY
mkdir -m 700 "$bus_dir/runtime"
XDG_RUNTIME_DIR="$bus_dir/runtime"
export XDG_RUNTIME_DIR
dbus-daemon --session --nofork --nopidfile --print-address=3 \
  3>"$bus_dir/address" 2>"$bus_dir/log" &
bus=$!
if ! wait_for --while "$bus" 30 test -s "$bus_dir/address"; then
  echo "the D-Bus session did not start:" >&2
  cat "$bus_dir/log" >&2
  exit 1
fi
DBUS_SESSION_BUS_ADDRESS="$(head -n 1 "$bus_dir/address")"
export DBUS_SESSION_BUS_ADDRESS

if [ "$display_system" = x11 ]; then
  xvfb_start
  QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb "$program" &
  app=$!
  window="$(xvfb_wait_window quirkRank)"
else
  weston_start
  QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=wayland "$program" &
  app=$!
  entry_name="$(basename "$desktop_entry" .desktop)"
  check "the Wayland window's app id is the desktop entry's name" \
    "$entry_name" "$(weston_wait_app_id quirkRank || true)"
  check "the desktop entry's icon has that name" \
    "$entry_name" "$(sed -n 's/^Icon=//p' "$desktop_entry")"
  window=""
fi

# Debian's AT-SPI bindings belong to Debian's Python.
status=0
# shellcheck disable=SC2086 # no window id on Wayland
/usr/bin/python3 "$here/screen_reader_test.py" "$app" $window || status=$?

check "the program is still running" yes "$(kill -0 "$app" 2>/dev/null && echo yes || echo no)"
checks_summary "(besides those above)" && [ "$status" -eq 0 ]
