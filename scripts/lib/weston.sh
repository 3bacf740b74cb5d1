# shellcheck shell=sh
# Shell functions for running quirkrank on a private headless Wayland
# compositor, Weston. Source scripts/lib/wait.sh first, then this file; it
# runs nothing by itself.
#
#   weston_start            starts Weston on a socket of its own, in a private
#                           XDG_RUNTIME_DIR, and exports both for Wayland
#                           clients; it logs every Wayland request of every
#                           client. Fails if the socket is not there within
#                           30 seconds
#   weston_stop             ends that compositor
#   weston_wait_app_id NAME waits for a client's top-level window titled
#                           exactly NAME and prints the app id that the
#                           client gave it, the name by which Wayland
#                           desktops find its desktop entry; fails if none
#                           comes within a minute
#
# Weston's headless back end has no seat: a client there gets no keyboard,
# no pointer and no focus.

command -v wait_for >/dev/null || {
  echo "weston.sh: source wait.sh first" >&2
  return 1
}

weston_start() {
  weston_dir="$(mktemp -d)"
  mkdir -m 700 "$weston_dir/runtime"
  XDG_RUNTIME_DIR="$weston_dir/runtime"
  WAYLAND_DISPLAY=quirkrank-test
  export XDG_RUNTIME_DIR WAYLAND_DISPLAY
  # The proto scope writes each request as Weston reads it, which is the one
  # place where a window's app id can be seen from outside its client.
  weston --backend=headless-backend.so --socket="$WAYLAND_DISPLAY" --no-config \
    --idle-time=0 --logger-scopes=log,proto --log="$weston_dir/log" \
    >"$weston_dir/output" 2>&1 &
  weston_pid=$!
  # Clients may connect once the socket is there; Weston serves them when ready.
  if ! wait_for --while "$weston_pid" 30 test -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY"; then
    echo "Weston did not start:" >&2
    cat "$weston_dir/output" "$weston_dir/log" >&2 2>/dev/null
    return 1
  fi
}

weston_stop() {
  stop_process "${weston_pid:-}" "${weston_dir:-}"
  weston_pid=""
  weston_dir=""
}

# A request reads like
#   [time][proto] client 0x55d0c0a0 rq xdg_toplevel@14.set_title("quirkRank")
# and the app id is the set_app_id request of the same client on the same
# top-level object.
weston_app_id() {
  awk -v title="$1" '
    / rq xdg_toplevel@[0-9]+\.set_(title|app_id)\("/ {
      client = $0; sub(/.* client /, "", client); sub(/ .*/, "", client)
      object = $0; sub(/.* rq /, "", object); sub(/\..*/, "", object)
      value = $0; sub(/^[^(]*\("/, "", value); sub(/"\)$/, "", value)
      key = client " " object
      if ($0 ~ /set_title/) titles[key] = value; else ids[key] = value
    }
    END { for (key in titles) if (titles[key] == title && key in ids) { print ids[key]; exit } }
  ' "$weston_dir/log" 2>/dev/null
}

weston_wait_app_id() { # NAME: prints the app id of the window of that title once it has one
  wait_for_output 60 "Wayland window titled '$1' with an app id" weston_app_id "$1"
}
