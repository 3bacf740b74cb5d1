#!/bin/sh
# The Debian package on this machine, as a user meets it: apt-get installs it
# with what it depends on, the installed program opens its window and sorts
# in real clicks, and apt-get remove takes every file of it away again. This
# changes the system, so CI runs it, never the test command; a failing run
# still removes the package. With the package python3-quirkrank too, that is
# installed beside it, Debian's python3 imports and uses the installed
# module, and it is removed with it.
#
# usage: installed_package_test.sh PACKAGE.deb [PYTHON_PACKAGE.deb]
set -eu
if [ "$#" -lt 1 ] || [ "$#" -gt 2 ] || [ ! -f "$1" ] || [ ! -f "${2:-$1}" ]; then
  echo "usage: $0 PACKAGE.deb [PYTHON_PACKAGE.deb] (package files that exist)" >&2
  exit 2
fi
# apt-get takes an argument for a file only when it holds a slash.
deb="$(realpath "$1")"
python_deb="$(if [ "$#" -eq 2 ]; then realpath "$2"; fi)"
packages="quirkrank${python_deb:+ python3-quirkrank}"
# The project's root, whose scripts and window tests it uses.
cd "$(dirname "$0")/../.."
# shellcheck source=../../scripts/lib/as_root.sh
. scripts/lib/as_root.sh
# shellcheck source=../../scripts/lib/checks.sh
. scripts/lib/checks.sh

apt() { as_root env DEBIAN_FRONTEND=noninteractive apt-get "$@"; }
is_installed() { # PACKAGE
  [ "$(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null)" = installed ]
}
files="$(mktemp)"
cleanup() {
  for package in $packages; do
    if is_installed "$package"; then apt remove -y "$package" >/dev/null; fi
  done
  rm -f "$files"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# shellcheck disable=SC2086 # python_deb is one path or none
check_succeeds "apt-get installs the package${python_deb:+s}" apt install -y "$deb" $python_deb
for package in $packages; do
  if ! is_installed "$package"; then
    checks_summary
    exit 1
  fi
done
# shellcheck disable=SC2086 # one word per package
dpkg-query -L $packages >"$files"
entry="$(grep '^/usr/share/applications/.*\.desktop$' "$files" || true)"

check_succeeds "the installed program sorts in its window" \
  env QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=1 LC_ALL=en_US.UTF-8 \
  sh qt/tests/real_window_test.sh /usr/bin/quirkrank scripts/lib "$entry"
for display_system in x11 wayland; do
  check_succeeds "a screen reader reads and drives the installed program on $display_system" \
    env QT_SCALE_FACTOR=1 LC_ALL=en_US.UTF-8 \
    sh qt/tests/screen_reader_test.sh "$display_system" /usr/bin/quirkrank scripts/lib "$entry"
done

if [ -n "$python_deb" ]; then
  # From a folder of no package's, with nothing on the module path but
  # Debian's own: the module comes from the package, compiled when it was
  # installed, so that importing it writes nothing.
  modules=/usr/lib/python3/dist-packages/quirkrank
  check "python3 imports the installed module and orders with it" \
    "$(printf '%s\n%s' "$modules/__init__.py" "1 3 2 ")" \
    "$(cd / && env -u PYTHONPATH /usr/bin/python3 -c \
      'import quirkrank; print(quirkrank.__file__); print(quirkrank.series("1 2 3"))' 2>&1)"
  check_succeeds "the installed module's files were compiled when it was installed" \
    sh -c "ls $modules/__pycache__/__init__.cpython-*.pyc $modules/__pycache__/_errors.cpython-*.pyc >/dev/null"
fi

package_is_gone() {
  for package in $packages; do
    status="$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)"
    [ -z "$status" ] || [ "$status" = not-installed ] || return 1
  done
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
# shellcheck disable=SC2086 # one word per package
check_succeeds "apt-get removes the package${python_deb:+s}" apt remove -y $packages
check_succeeds "dpkg knows it no more" package_is_gone
check_succeeds "no file of it is left behind" nothing_left_behind
if [ -n "$python_deb" ]; then
  # Nor what was compiled of the module, which no package lists.
  check_succeeds "the module's folder is gone" test ! -e "$modules"
fi

checks_summary
