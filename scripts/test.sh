#!/bin/sh
# Builds quirkRank and runs its tests, installing what they need first. With
# no SUITE it runs every test: the sanitizer build (unit tests, the window's
# tests offscreen, in Xvfb and in Weston, and a bounded fuzzing run), then
# the Windows builds, 32- and 64-bit, cross-built and tested under Wine, then
# the web page, then the development build, so that the summary that closes
# the output is CTest's for the development build.
#
# usage: scripts/test.sh [SUITE...]
#   linux    the sanitizer build (asan) and the development build (dev, with the
#            Python module's tests)
#   windows  the Windows builds (windows-x86, windows-x64), under Wine
#   web      the web page (web)
set -eu
cd "$(dirname "$0")/.."

usage() {
  echo "usage: $0 [linux|windows|web]..." >&2
  exit 2
}

everything=no
if [ $# -eq 0 ]; then
  everything=yes
  set -- linux windows web
fi
first="" middle="" last="" purposes="" seen=" "
for suite in "$@"; do
  case "$seen" in *" $suite "*) continue ;; esac
  seen="$seen$suite "
  case "$suite" in
    linux)
      first=asan last=dev
      purposes="$purposes window tests python"
      ;;
    windows)
      middle="$middle windows-x86 windows-x64"
      purposes="$purposes windows tests"
      ;;
    web)
      middle="$middle web"
      purposes="$purposes web"
      ;;
    -h | --help) usage ;;
    *)
      echo "$0: unknown suite '$suite'" >&2
      usage
      ;;
  esac
done

if [ "$everything" = yes ]; then
  # The whole test command installs the benchmarks' needs too, so that a
  # machine that passed it also builds the release preset, which has them.
  purposes="$purposes benchmarks"
fi
if [ -n "$purposes" ]; then
  # shellcheck disable=SC2086 # one word per purpose
  ./scripts/install-deps.sh $purposes
fi

# Each build is one workflow preset: configure, build, test. Ninja builds on
# every core anyway; CTest runs as many tests at once as there are cores.
CTEST_PARALLEL_LEVEL="$(nproc)"
export CTEST_PARALLEL_LEVEL

for workflow in $first $middle $last; do
  cmake --workflow --preset "$workflow"
done
