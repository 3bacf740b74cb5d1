#!/bin/sh
# Runs a Windows program under Wine in a private prefix, which it creates on
# first use. The build's CMAKE_CROSSCOMPILING_EMULATOR, so CTest and the
# build's custom commands run the cross-built programs through it; several
# may start at once.
#
# usage: scripts/lib/wine-run.sh PREFIX PROGRAM [ARGUMENT...]
#
# The program's exit status is this script's. Wine's own chatter is off, and
# it never offers to download Mono or Gecko, which nothing here uses.
set -eu
if [ $# -lt 2 ]; then
  echo "usage: $0 PREFIX PROGRAM [ARGUMENT...]" >&2
  exit 2
fi
# Wine takes only an absolute prefix.
case "$1" in
  /*) WINEPREFIX="$1" ;;
  *) WINEPREFIX="$PWD/$1" ;;
esac
shift
export WINEPREFIX
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

# The 64-bit loader makes a prefix that runs 32- and 64-bit programs alike.
# One process makes it; the others wait for it under the lock, and a prefix
# counts as made only once wineboot and the server it started have finished.
if [ ! -e "$WINEPREFIX/.made" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -e "$WINEPREFIX/.made" ]; then
      rm -rf "$WINEPREFIX"
      loader=wine
      if [ -x /usr/lib/wine/wine64 ]; then loader=/usr/lib/wine/wine64; fi
      "$loader" wineboot -i >/dev/null 2>&1
      wineserver -w
      touch "$WINEPREFIX/.made"
    fi
  ) 9>"$WINEPREFIX.lock"
fi

exec wine "$@"
