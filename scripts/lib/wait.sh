# shellcheck shell=sh
# Waiting for something that another process makes happen (a server's socket,
# a window, a clipboard), and ending such a process. Source this file before
# xvfb.sh, weston.sh and wine-desktop.sh, which use it; it runs nothing by itself.
#
#   wait_for [--while PID] SECONDS COMMAND [ARGUMENT...]
#       runs COMMAND in this shell until it succeeds, a twentieth of a second
#       apart, and succeeds then. It fails once at least SECONDS (a whole
#       number) have passed, or, with --while, as soon as the process PID has
#       ended, since what PID was to make will not come then; either way it
#       says on standard error what it waited for. COMMAND may set variables
#       for the caller to read; its standard output is the caller's.

wait_for() {
  wait_for_process=""
  if [ "${1:-}" = --while ]; then
    wait_for_process="${2:?wait_for: --while needs a process id}"
    shift 2
  fi
  wait_for_seconds="${1:-}"
  case "$wait_for_seconds" in
    '' | *[!0-9]*)
      echo "wait_for: '$wait_for_seconds' is not a whole number of seconds" >&2
      return 2
      ;;
  esac
  shift
  if [ $# -eq 0 ]; then
    echo "wait_for: no command to wait for" >&2
    return 2
  fi
  # date counts whole seconds: ending only past the second after the last one
  # waits SECONDS at least, however far into its first second it began.
  wait_for_end=$(($(date +%s) + wait_for_seconds))
  until "$@"; do
    if [ -n "$wait_for_process" ] && ! kill -0 "$wait_for_process" 2>/dev/null; then
      echo "wait_for: process $wait_for_process ended while waiting for: $*" >&2
      return 1
    fi
    if [ "$(date +%s)" -gt "$wait_for_end" ]; then
      echo "wait_for: gave up after $wait_for_seconds s waiting for: $*" >&2
      return 1
    fi
    sleep 0.05
  done
}

#   wait_for_output SECONDS WHAT COMMAND [ARGUMENT...]
#       runs COMMAND as wait_for does until it prints something, and prints
#       the first line of that; fails after SECONDS, saying that no WHAT
#       appeared.
wait_for_output() {
  wait_for_output_seconds="$1"
  wait_for_output_what="$2"
  shift 2
  if ! wait_for "$wait_for_output_seconds" wait_for_output_try "$@"; then
    echo "no $wait_for_output_what appeared" >&2
    return 1
  fi
  echo "$wait_for_output_found"
}
wait_for_output_try() {
  wait_for_output_found="$("$@" | head -n 1)"
  [ -n "$wait_for_output_found" ]
}

#   stop_process PID DIR
#       ends the process PID (a server, a program under test) and waits for it,
#       then removes its folder DIR; either may be empty, when there is none.
stop_process() {
  if [ -n "$1" ]; then
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
  fi
  if [ -n "$2" ]; then rm -rf "$2"; fi
}
