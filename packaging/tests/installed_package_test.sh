#!/bin/sh
# The Debian package on this machine, as a user meets it: apt-get installs it
# with what it depends on, the installed program opens its window and sorts
# in real clicks, and apt-get remove takes every file of it away again. This
# changes the system, so CI runs it, never the test command; a failing run
# still removes the package.
#
# usage: installed_package_test.sh PACKAGE.deb
set -eu
if [ "$#" -ne 1 ] || [ ! -f "$1" ]; then
  echo "usage: $0 PACKAGE.deb (one package file that exists)" >&2
  exit 2
fi
# apt-get takes an argument for a file only when it holds a slash.
deb="$(realpath "$1")"
# The project's root, whose scripts and window tests it uses.
cd "$(dirname "$0")/../.."
# shellcheck source=../../scripts/lib/as_root.sh
. scripts/lib/as_root.sh
# shellcheck source=../../scripts/lib/checks.sh
. scripts/lib/checks.sh

apt() { as_root env DEBIAN_FRONTEND=noninteractive apt-get "$@"; }
is_installed() {
  [ "$(dpkg-query -W -f='${db:Status-Status}' quirkrank 2>/dev/null)" = installed ]
}
files="$(mktemp)"
cleanup() {
  if is_installed; then apt remove -y quirkrank >/dev/null; fi
  rm -f "$files"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

check_succeeds "apt-get installs the package" apt install -y "$deb"
if ! is_installed; then
  checks_summary
  exit 1
fi
dpkg-query -L quirkrank >"$files"
entry="$(grep '^/usr/share/applications/.*\.desktop$' "$files" || true)"

check_succeeds "the installed program sorts in its window" \
  env QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=1 LC_ALL=en_US.UTF-8 \
  sh qt/tests/real_window_test.sh /usr/bin/quirkrank scripts/lib "$entry"
for display_system in x11 wayland; do
  check_succeeds "a screen reader reads and drives the installed program on $display_system" \
    env QT_SCALE_FACTOR=1 LC_ALL=en_US.UTF-8 \
    sh qt/tests/screen_reader_test.sh "$display_system" /usr/bin/quirkrank scripts/lib "$entry"
done

package_is_gone() {
  status="$(dpkg-query -W -f='${db:Status-Status}' quirkrank 2>/dev/null || true)"
  [ -z "$status" ] || [ "$status" = not-installed ]
}
# Every path that dpkg listed is gone, but for the folders that other
# packages still own or fill.
nothing_left_behind() {
  left=0
  while IFS= read -r path; do
    [ -e "$path" ] || [ -L "$path" ] || continue
    if [ -d "$path" ] && [ ! -L "$path" ]; then
      if dpkg-query -S "$path" >/dev/null 2>&1 || [ -n "$(ls -A "$path")" ]; then continue; fi
    fi
    echo "left behind: $path"
    left=$((left + 1))
  done <"$files"
  [ "$left" -eq 0 ]
}
check_succeeds "apt-get removes the package" apt remove -y quirkrank
check_succeeds "dpkg knows it no more" package_is_gone
check_succeeds "no file of it is left behind" nothing_left_behind

checks_summary
