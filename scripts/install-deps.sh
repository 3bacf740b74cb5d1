#!/bin/sh
# Installs what building, testing and running quirkRank needs on Debian 12,
# and only what is missing: Debian packages through apt-get, and the
# locales that the collation tests compare against.
set -eu

# The window needs Qt 6 Widgets with its platform plugins, libxcb to ask the X
# server whether it answers before Qt would abort, Qt's SVG plugin for
# its icon, and the narrow face its captions fit in; its real-window tests,
# screenshots and benchmarks run in Xvfb, driven by xdotool, read back through
# xclip and xprop; ImageMagick crops the screenshots. The screen-reader tests
# read the window through AT-SPI from Debian's Python, on a D-Bus session of
# their own, in Xvfb and in a headless Weston with Qt's Wayland plugin. The
# desktop files are checked with the desktops' own validators and the manual
# page with man; the Debian package needs dpkg-shlibdeps (dpkg-dev), which
# needs file, and lintian checks it. The Windows program's icon is drawn from
# the SVG with rsvg-convert (librsvg2-bin) and packed with icotool (icoutils);
# its screenshots are taken under Wine in Xvfb with openbox, in Wine's own
# faces (fonts-wine), MS Sans Serif among them.
packages="
  build-essential cmake ninja-build clang libclang-rt-dev
  libgtest-dev libbenchmark-dev locales
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev libxcb1-dev libqt6svg6 fonts-liberation
  xvfb xdotool xclip x11-utils imagemagick
  dbus-daemon at-spi2-core python3 python3-pyatspi weston qt6-wayland
  desktop-file-utils appstream dpkg-dev file lintian man-db
  librsvg2-bin icoutils openbox fonts-wine
"
# The command-line program's benchmark times whole processes with hyperfine
# and their peak memory with GNU time.
packages="$packages
  hyperfine time
"
# The Windows programs are cross-built with mingw-w64's POSIX-threads
# compilers and binutils (windres for their resources, objdump to read their
# imports), their tests against GoogleTest's sources, their installers made by
# makensis. They run under Wine, 64- and 32-bit, the windows in Xvfb with
# openbox as window manager.
packages="$packages
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
  binutils-mingw-w64-i686 binutils-mingw-w64-x86-64 googletest nsis
  wine wine64 wine32:i386
"

# shellcheck source=lib/as_root.sh
. "$(dirname "$0")/lib/as_root.sh"

# 32-bit Wine comes from Debian's i386 architecture; the install below then
# reads its package lists too.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "Adding the i386 architecture"
  as_root dpkg --add-architecture i386
fi

missing=""
for package in $packages; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $package"
  fi
done
if [ -n "$missing" ]; then
  echo "Installing:$missing"
  as_root apt-get update
  # shellcheck disable=SC2086 # one word per package
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
fi

# The collation tests compare against en_US.UTF-8; against sq_AL.UTF-8,
# whose alphabet puts "th" after every other "t" and so disagrees with byte
# order on the spelled digits; and against ha_NG.UTF-8, whose "ts" spans the
# words of 8 and 6.
for locale in en_US.UTF-8 sq_AL.UTF-8 ha_NG.UTF-8; do
  pattern="$(printf '%s' "$locale" | sed 's/\./\\./; s/UTF-8$/utf-\\?8/')"
  if ! locale -a 2>/dev/null | grep -qix "$pattern"; then
    echo "Generating the $locale locale"
    escaped="$(printf '%s' "$locale" | sed 's/\./\\./')"
    as_root sed -i "s/^# *\($escaped UTF-8\)/\1/" /etc/locale.gen
    grep -q "^$escaped UTF-8" /etc/locale.gen || echo "$locale UTF-8" | as_root tee -a /etc/locale.gen >/dev/null
    generate=yes
  fi
done
if [ "${generate:-}" = yes ]; then as_root locale-gen; fi
