#!/bin/sh
# Installs on Debian 12 what one or more purposes need, and only what is
# missing: Debian packages through apt-get (with sudo when not run as root),
# the locales that the collation tests compare against, and the web page's
# npm packages.
#
# usage: scripts/install-deps.sh [PURPOSE...]     (all of them by default)
#   window      build the Linux window and the command-line program, and run them
#   tests       what the test suites need beyond their builds
#   windows     cross-build the Windows programs and run them under Wine
#   web         build the web page and test it in browsers
#   benchmarks  the benchmarks and the scripts that time them
#   python      build the Python module and its wheel, and test them
set -eu

usage() {
  echo "usage: $0 [window|tests|windows|web|benchmarks|python]..." >&2
  exit 2
}

# Every build is configured by CMake and built by Ninja.
build_tools="cmake ninja-build"

# The window is built with the native compiler on Qt 6 Widgets, with Qt's
# tools (moc, uic, rcc) and platform plugins, and libxcb's headers, to ask the
# X server whether it answers before Qt would abort; it shows its icon through
# Qt's SVG plugin and its captions fit only in the narrow face of
# fonts-liberation. It sorts under the user's own locale, so it needs none
# of the locales that the tests generate.
window_packages="$build_tools
  build-essential
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev libxcb1-dev
  libqt6svg6 fonts-liberation
"

# The test builds add GoogleTest, and clang with its sanitizer and libFuzzer
# runtimes for the sanitizer build. The real-window tests and the screenshots
# run in Xvfb, driven by xdotool, read back through xclip and xprop and
# xwininfo (x11-utils), the click points read from the layout by Python;
# ImageMagick crops the screenshots. The screen-reader tests read the window
# through AT-SPI from Debian's Python, on a D-Bus session of their own, in
# Xvfb and in a headless Weston with Qt's Wayland plugin. The desktop files
# are checked with the desktops' own validators and the manual pages with
# man; the Debian package needs dpkg-shlibdeps (dpkg-dev), which needs file,
# and lintian checks it. The locales are generated below.
tests_packages="
  libgtest-dev clang libclang-rt-dev
  xvfb xdotool xclip x11-utils python3 imagemagick
  dbus-daemon at-spi2-core python3-pyatspi weston qt6-wayland
  desktop-file-utils appstream dpkg-dev file lintian man-db
  locales
"
# The collation tests compare against en_US.UTF-8; against sq_AL.UTF-8,
# whose alphabet puts "th" after every other "t" and so disagrees with byte
# order on the spelled digits; and against ha_NG.UTF-8, whose "ts" spans the
# words of 8 and 6. The Windows tests run under Wine in en_US.UTF-8.
tests_locales="en_US.UTF-8 sq_AL.UTF-8 ha_NG.UTF-8"

# The Windows programs are cross-built with mingw-w64's POSIX-threads
# compilers and binutils (windres for their resources, objdump to read their
# imports), their tests against GoogleTest's sources, their installers made by
# makensis. Configuring them draws the icon from the SVG with rsvg-convert
# (librsvg2-bin) and packs it with icotool (icoutils, whose wrestool reads it
# back in a test). They run under Wine, 64- and 32-bit, the latter from
# Debian's i386 architecture; the windows in Xvfb (tests) with openbox as
# window manager, in Wine's own faces (fonts-wine), MS Sans Serif among them.
windows_packages="$build_tools
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
  binutils-mingw-w64-i686 binutils-mingw-w64-x86-64 googletest nsis
  librsvg2-bin icoutils
  wine wine64 wine32:i386 openbox fonts-wine
"

# The web page is built with Emscripten, its tests against GoogleTest's
# sources, and tested with Node.js and in the browsers, in the narrow face its
# captions fit in; its icons are drawn from the SVG with rsvg-convert and made
# small with optipng. Its own npm packages are installed from its lock file
# below.
web_packages="$build_tools
  emscripten nodejs npm chromium firefox-esr googletest librsvg2-bin optipng fonts-liberation
"

# The engine's benchmarks use Google Benchmark; the command-line program's
# benchmark times whole processes with hyperfine and their peak memory with
# GNU time.
benchmarks_packages="
  libbenchmark-dev hyperfine time
"

# The Python module is built with pybind11 against Debian's Python 3 and its
# headers, and its wheel packed with Debian's wheel tool; its tests run under
# pytest, with NumPy and pandas, and install the wheel into a fresh virtual
# environment (python3-venv).
python_packages="$build_tools
  build-essential pybind11-dev python3-dev python3-wheel
  python3-pytest python3-numpy python3-pandas python3-venv
"

if [ $# -eq 0 ]; then set -- window tests windows web benchmarks python; fi
for purpose in "$@"; do
  case "$purpose" in
    window | tests | windows | web | benchmarks | python) ;;
    -h | --help) usage ;;
    *)
      echo "$0: unknown purpose '$purpose'" >&2
      usage
      ;;
  esac
done
purposes="$*"
has() { # PURPOSE: whether it was asked for
  case " $purposes " in *" $1 "*) return 0 ;; esac
  return 1
}

# shellcheck source=lib/as_root.sh
. "$(dirname "$0")/lib/as_root.sh"
root="$(cd "$(dirname "$0")/.." && pwd)"

packages=""
for purpose in $purposes; do
  case "$purpose" in
    window) packages="$packages $window_packages" ;;
    tests) packages="$packages $tests_packages" ;;
    windows) packages="$packages $windows_packages" ;;
    web) packages="$packages $web_packages" ;;
    benchmarks) packages="$packages $benchmarks_packages" ;;
    python) packages="$packages $python_packages" ;;
  esac
done

# 32-bit Wine comes from Debian's i386 architecture; the install below then
# reads its package lists too. No other purpose adds an architecture.
if has windows && ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "Adding the i386 architecture"
  as_root dpkg --add-architecture i386
fi

# A package counts as there when it is installed, or when an installed
# package provides it: an npm that comes with another vendor's nodejs, which
# Debian's npm would conflict with.
provided="$(dpkg-query -W -f='${db:Status-Status} ${Provides}\n' 2>/dev/null |
  sed -n 's/^installed //p' | tr ',' '\n' | sed 's/([^)]*)//; s/ //g')"
missing=""
for package in $packages; do
  case " $missing " in *" $package "*) continue ;; esac
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" &&
    ! printf '%s\n' "$provided" | grep -qxF "$package"; then
    missing="$missing $package"
  fi
done
if [ -n "$missing" ]; then
  echo "Installing:$missing"
  as_root apt-get update
  # shellcheck disable=SC2086 # one word per package
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
fi

if has tests; then
  for locale in $tests_locales; do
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
fi

# The web page's npm packages, exactly as its lock file names them, as the
# user who runs this (they go into the source tree), whenever the lock file
# is newer than what npm last installed.
if has web && [ -f "$root/web/package-lock.json" ]; then
  lock="$root/web/package-lock.json"
  installed="$root/web/node_modules/.package-lock.json"
  if [ ! -f "$installed" ] || [ -n "$(find "$lock" -newer "$installed")" ]; then
    echo "Installing the web page's npm packages"
    (cd "$root/web" && npm ci)
  fi
fi
