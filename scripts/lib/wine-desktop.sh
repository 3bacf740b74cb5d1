# shellcheck shell=sh
# Shell functions for running Windows programs under Wine on a private virtual
# X server with a window manager, as the Windows builds' window and package
# tests, benchmarks and screenshots do. Source scripts/lib/wait.sh and
# scripts/lib/xvfb.sh first; this file runs nothing by itself.
#
#   wine_desktop_start WINE_RUN PREFIX [SCREEN]
#                         starts Xvfb (SCREEN as for xvfb_start) and openbox,
#                         and makes sure the Wine prefix PREFIX exists
#                         (WINE_RUN is scripts/lib/wine-run.sh, which makes it
#                         once) and holds MS Sans Serif; fails if openbox
#                         has not started within a minute
#   wine_desktop_run PROGRAM [ARGUMENT...]
#                         runs a Windows program there, in the foreground
#   wine_desktop_stop     ends every Wine process of the prefix, the window
#                         manager and the X server
#   wine_desktop_copied   prints the clipboard as xvfb_copied does, after a
#                         copy in a Windows program: with Windows' line ends
#                         read as Unix ones
#
# The prefix must be one that nothing else uses while the desktop runs: its
# Wine server, and the clipboard and desktop processes Wine starts with it,
# belong to this X server.

command -v xvfb_start >/dev/null || {
  echo "wine-desktop.sh: source wait.sh and xvfb.sh first" >&2
  return 1
}

wine_desktop_wm_running() {
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

wine_desktop_start() {
  wine_desktop_runner="$1"
  WINEPREFIX="$2"
  export WINEPREFIX
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  xvfb_start "${3:-}"
  # Without a window manager no Wine window ever gets the keyboard.
  openbox --sm-disable >/dev/null 2>&1 &
  wine_desktop_openbox=$!
  if ! wait_for --while "$wine_desktop_openbox" 60 wine_desktop_wm_running; then
    echo "openbox did not start" >&2
    return 1
  fi
  # The first run makes the prefix; later ones find it made.
  "$wine_desktop_runner" "$WINEPREFIX" cmd /c exit 0 >/dev/null 2>&1
  # The face the window was designed in: Wine brings MS Sans Serif
  # (fonts-wine) but looks for it only among the prefix's fonts.
  if [ -e /usr/share/wine/fonts/sserife.fon ] &&
    [ ! -e "$WINEPREFIX/drive_c/windows/Fonts/sserife.fon" ]; then
    cp /usr/share/wine/fonts/sserife.fon "$WINEPREFIX/drive_c/windows/Fonts/"
  fi
}

wine_desktop_run() {
  "$wine_desktop_runner" "$WINEPREFIX" "$@"
}

wine_desktop_stop() {
  if [ -n "${WINEPREFIX:-}" ]; then wineserver -k 2>/dev/null || true; fi
  if [ -n "${wine_desktop_openbox:-}" ]; then
    kill "$wine_desktop_openbox" 2>/dev/null || true
    wait "$wine_desktop_openbox" 2>/dev/null || true
    wine_desktop_openbox=""
  fi
  xvfb_stop
}

wine_desktop_copied() {
  xvfb_copied "$@" | tr -d '\r'
}
