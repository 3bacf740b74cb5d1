# shellcheck shell=sh
# Shell functions for running quirkrank on a private virtual X server. Source
# scripts/lib/wait.sh first, then this file; it runs nothing by itself.
#
#   xvfb_start [SCREEN]   starts Xvfb (SCREEN like 1280x1024x24) on a free
#                         display and exports DISPLAY; fails if it has not
#                         started within 30 seconds
#   xvfb_stop             ends that server
#   xvfb_windows NAME     prints the ids of the visible windows titled
#                         exactly NAME
#   xvfb_wait_window NAME waits for such a window and prints its id; fails if
#                         none comes within a minute
#   xvfb_wait_gone NAME   waits until no such window is left; fails if one
#                         stays for a minute
#   xvfb_mark_clipboard   puts a marker on the server's clipboard before a
#                         copy, so that a copy that did nothing cannot pass
#   xvfb_copied [SECONDS] prints the clipboard once a program has put anything
#                         but the marker there, or the marker if none does
#                         within SECONDS (60 unless told)

command -v wait_for >/dev/null || {
  echo "xvfb.sh: source wait.sh first" >&2
  return 1
}

xvfb_start() {
  xvfb_dir="$(mktemp -d)"
  # -noreset keeps the server, and the clipboard, when its last client leaves;
  # -displayfd picks a free display, so parallel runs never meet.
  Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 "${1:-1280x1024x24}" \
    3>"$xvfb_dir/display" 2>"$xvfb_dir/log" &
  xvfb_pid=$!
  if ! wait_for --while "$xvfb_pid" 30 test -s "$xvfb_dir/display"; then
    echo "Xvfb did not start:" >&2
    cat "$xvfb_dir/log" >&2
    return 1
  fi
  DISPLAY=":$(cat "$xvfb_dir/display")"
  export DISPLAY
}

xvfb_stop() {
  stop_process "${xvfb_pid:-}" "${xvfb_dir:-}"
  xvfb_pid=""
  xvfb_dir=""
}

xvfb_windows() {
  # xdotool matches titles regardless of case; the exact title is checked here.
  for xvfb_window in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
    if [ "$(xdotool getwindowname "$xvfb_window" 2>/dev/null)" = "$1" ]; then
      echo "$xvfb_window"
    fi
  done
}

xvfb_wait_window() { # NAME: prints the first such window's id once it shows
  wait_for_output 60 "window titled '$1'" xvfb_windows "$1"
}

xvfb_no_window_shown() { # NAME
  [ -z "$(xvfb_windows "$1")" ]
}

xvfb_wait_gone() {
  wait_for 60 xvfb_no_window_shown "$1"
}

xvfb_clipboard_marker="(clipboard before the copy)"

xvfb_mark_clipboard() {
  printf '%s' "$xvfb_clipboard_marker" | xclip -i -selection clipboard
}

xvfb_clipboard_changed() { # sets xvfb_text to the clipboard
  xvfb_text="$(xclip -o -selection clipboard 2>/dev/null || true)"
  [ "$xvfb_text" != "$xvfb_clipboard_marker" ]
}

xvfb_copied() {
  if wait_for "${1:-60}" xvfb_clipboard_changed; then
    printf '%s' "$xvfb_text"
  else
    printf '%s' "$xvfb_clipboard_marker"
  fi
}
