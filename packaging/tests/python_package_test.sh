#!/bin/sh
# The Debian package python3-quirkrank, packed by CPack and unpacked again:
# its fields, dependencies and files, its changelog, lintian's verdict, and
# Debian's python3 importing and using the module from the unpacked tree.
#
# usage: python_package_test.sh BUILD_DIR WORK_DIR VERSION PYTHON_VERSION SCRIPTS_LIB
set -eu
if [ "$#" -ne 5 ]; then
  echo "usage: $0 BUILD_DIR WORK_DIR VERSION PYTHON_VERSION SCRIPTS_LIB" >&2
  exit 2
fi
build="$1"
work="$2"
version="$3"
python_version="$4"
# shellcheck source=../../scripts/lib/checks.sh
. "$5/checks.sh"

rm -rf "$work"
mkdir -p "$work"
quietly "$work/cpack.log" cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work"
set -- "$work"/python3-quirkrank_"$version"_*.deb
if [ "$#" -ne 1 ] || [ ! -f "$1" ]; then fail "CPack made no single python3-quirkrank_${version}_*.deb"; fi
deb="$1"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = python3-quirkrank ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)'"
[ "$(field Source)" = quirkrank ] || fail "Source is '$(field Source)'"
[ "$(field Section)" = python ] || fail "Section is '$(field Section)'"
[ "$(field Description | wc -l)" -gt 1 ] || fail "no long description"
major="${python_version%.*}"
minor="${python_version#*.}"
depends="$(field Depends)"
for needed in "python3 (>= $python_version~)" "python3 (<< $major.$((minor + 1)))"; do
  printf '%s\n' "$depends" | grep -qF "$needed" || fail "Depends lacks $needed: $depends"
done
libraries="$(printf '%s\n' "$depends" | sed 's/([^)]*)//g; s/[,|]/\n/g; s/ //g')"
for needed in libc6 libstdc++6; do
  printf '%s\n' "$libraries" | grep -qx "$needed" || fail "Depends lacks $needed: $depends"
done
# Nothing of the window's: neither its package, nor Qt, nor its font.
if printf '%s\n' "$libraries" | grep -qE '^(quirkrank|libqt6|qt6-|fonts-)'; then
  fail "Depends names a package of the window's: $depends"
fi

foreign="$(dpkg-deb -c "$deb" | awk '$2 != "root/root"')"
[ -z "$foreign" ] || fail "not owned by root: $foreign"
dpkg-deb -x "$deb" "$work/root"
modules=usr/lib/python3/dist-packages/quirkrank
extension="$(cd "$work/root/$modules" && ls _quirkrank.*.so)"
expected="$(printf '%s\n' "$modules/__init__.py" "$modules/__init__.pyi" "$modules/_errors.py" \
  "$modules/py.typed" "$modules/$extension" usr/share/doc/python3-quirkrank/changelog.gz \
  usr/share/doc/python3-quirkrank/copyright | LC_ALL=C sort)"
actual="$(cd "$work/root" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)"
[ "$actual" = "$expected" ] ||
  fail "$(printf 'files in the package\nexpected:\n%s\nactual:\n%s' "$expected" "$actual")"
case "$extension" in
  "_quirkrank.cpython-${major}${minor}-"*) ;;
  *) fail "the compiled engine $extension is not for Python $python_version" ;;
esac
gzip -dc "$work/root/usr/share/doc/python3-quirkrank/changelog.gz" >"$work/changelog"
[ "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" = "$version" ] ||
  fail "the changelog's last version is not $version"

# The unpacked module, as Debian's python3 imports it; in a sanitizer build,
# with the runtime that QUIRKRANK_PYTHON_LD_PRELOAD names preloaded.
result="$(cd "$work" && env -u PYTHONPATH PYTHONPATH="$work/root/usr/lib/python3/dist-packages" \
  PYTHONDONTWRITEBYTECODE=1 ${QUIRKRANK_PYTHON_LD_PRELOAD:+LD_PRELOAD="$QUIRKRANK_PYTHON_LD_PRELOAD"} \
  ${QUIRKRANK_PYTHON_ASAN_OPTIONS:+ASAN_OPTIONS="$QUIRKRANK_PYTHON_ASAN_OPTIONS"} /usr/bin/python3 -c \
  'import quirkrank; print(quirkrank.__file__); print(quirkrank.series("1 2 3"))')" ||
  fail "python3 cannot import the unpacked module"
[ "$result" = "$(printf '%s\n%s' "$work/root/$modules/__init__.py" "1 3 2 ")" ] ||
  fail "the unpacked module gives: $result"

# Every tag lintian knows, the informational, pedantic and experimental ones
# too: none may turn up. (The compiled engine calls none of the functions
# that glibc checks, so it lacks no checks in a build that does not optimize.)
lintian --pedantic --display-info --display-experimental --show-overrides "$deb" >"$work/lintian.log" 2>&1 ||
  { cat "$work/lintian.log" >&2; fail "lintian failed"; }
found="$(grep -v -e '^N: ' -e '^running with root privileges' "$work/lintian.log" || true)"
[ -z "$found" ] || fail "$(printf 'lintian found:\n%s' "$found")"
echo "PASS: python3-quirkrank"
