#!/bin/sh
# The program's files as a desktop meets them, either installed by
# `cmake --install` into a private prefix or packed by CPack into the Debian
# package and unpacked again. The tree must hold the window's program and the
# command-line one, their manual pages, the licence and the desktop files and
# nothing else (the engine's library and headers stay out),
# desktop-file-validate, appstreamcli and man must accept the files, and the
# files must name each other as they are installed. The
# package adds Debian's changelog and lintian's overrides, and lintian must
# find nothing in it but what an override explains.
#
# usage: installed_files_test.sh install|package BUILD_DIR WORK_DIR APP_ID VERSION SCRIPTS_LIB \
#          [BUILD_TYPE]
set -eu
if [ "$#" -lt 6 ] || [ "$#" -gt 7 ]; then
  echo "usage: $0 install|package BUILD_DIR WORK_DIR APP_ID VERSION SCRIPTS_LIB [BUILD_TYPE]" >&2
  exit 2
fi
mode="$1"
build="$2"
work="$3"
id="$4"
version="$5"
# shellcheck source=../../scripts/lib/checks.sh
. "$6/checks.sh"
build_type="${7:-Release}"

check_tree() { # PREFIX [FILE...]: the files beyond those every tree holds
  prefix="$1"
  shift
  entry="$prefix/share/applications/$id.desktop"
  metainfo="$prefix/share/metainfo/$id.metainfo.xml"

  expected="$(printf '%s\n' bin/quirkrank bin/quirkrank-cli "share/applications/$id.desktop" \
    share/doc/quirkrank/copyright "share/icons/hicolor/scalable/apps/$id.svg" \
    share/man/man1/quirkrank.1.gz share/man/man1/quirkrank-cli.1.gz \
    "share/metainfo/$id.metainfo.xml" "$@" | LC_ALL=C sort)"
  actual="$(cd "$prefix" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)"
  [ "$actual" = "$expected" ] ||
    fail "$(printf 'files under %s\nexpected:\n%s\nactual:\n%s' "$prefix" "$expected" "$actual")"
  for program in quirkrank quirkrank-cli; do
    [ -x "$prefix/bin/$program" ] || fail "bin/$program is not executable"
    # man's own check of the page's markup, as lintian runs it.
    page="$prefix/share/man/man1/$program.1.gz"
    report="$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)" ||
      fail "man cannot read $page: $report"
    [ -z "$report" ] || fail "man warns about $page: $report"
    title="$(printf '%s' "$program" | tr '[:lower:]' '[:upper:]')"
    gzip -dc "$page" | grep -q "^\.TH $title 1 .*$version" || fail "$page does not name $version"
  done

  # Hints and warnings count too: a desktop shows the entry as it reads it.
  report="$(desktop-file-validate "$entry" 2>&1)" || fail "desktop-file-validate: $report"
  [ -z "$report" ] || fail "desktop-file-validate: $report"
  quietly "$work/appstreamcli.log" appstreamcli validate --no-net "$metainfo"
  # The tree's check also finds the metadata by its id and the desktop entry
  # that it launches.
  quietly "$work/appstreamcli.log" appstreamcli validate-tree --no-net "$prefix"

  key() { sed -n "s/^$1=//p" "$entry"; }
  [ "$(key Exec)" = quirkrank ] || fail "Exec is '$(key Exec)', not the installed quirkrank"
  [ -f "$prefix/share/icons/hicolor/scalable/apps/$(key Icon).svg" ] ||
    fail "Icon '$(key Icon)' names no installed icon"
  releases="$(sed -n 's|^ *<release version="\([^"]*\)".*|\1|p' "$metainfo")"
  [ "$releases" = "$version" ] || fail "the metadata's releases are '$releases', not $version"
}

rm -rf "$work"
mkdir -p "$work"
case "$mode" in
  install)
    quietly "$work/install.log" \
      cmake --install "$build" --prefix "$work/prefix" --component application
    check_tree "$work/prefix"
    ;;
  package)
    quietly "$work/cpack.log" cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work"
    set -- "$work"/quirkrank_"$version"_*.deb
    if [ "$#" -ne 1 ] || [ ! -f "$1" ]; then fail "CPack made no single quirkrank_${version}_*.deb"; fi
    deb="$1"

    field() { dpkg-deb -f "$deb" "$1"; }
    [ "$(field Package)" = quirkrank ] || fail "Package is '$(field Package)'"
    [ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)'"
    [ -n "$(field Maintainer)" ] || fail "no Maintainer"
    [ "$(field Description | wc -l)" -gt 1 ] || fail "no long description"
    # The libraries come from dpkg-shlibdeps; the rest is loaded at run time.
    depends="$(field Depends | sed 's/([^)]*)//g; s/[,|]/\n/g; s/ //g')"
    for needed in libc6 libqt6widgets6 libqt6svg6 fonts-liberation; do
      printf '%s\n' "$depends" | grep -qx "$needed" || fail "Depends lacks $needed: $(field Depends)"
    done
    [ "$(field Recommends)" = qt6-wayland ] || fail "Recommends is '$(field Recommends)'"

    foreign="$(dpkg-deb -c "$deb" | awk '$2 != "root/root"')"
    [ -z "$foreign" ] || fail "not owned by root: $foreign"
    dpkg-deb -x "$deb" "$work/root"
    [ "$(ls "$work/root")" = usr ] || fail "the package installs outside /usr: $(ls "$work/root")"
    check_tree "$work/root/usr" share/doc/quirkrank/changelog.gz share/lintian/overrides/quirkrank
    gzip -dc "$work/root/usr/share/doc/quirkrank/changelog.gz" >"$work/changelog"
    [ "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" = "$version" ] ||
      fail "the changelog's last version is not $version"

    # Every tag lintian knows, the informational, pedantic and experimental
    # ones too. Only the override for the designed caption may turn up, and
    # only as used; and, in a build that does not optimize (the development
    # and sanitizer builds), the lack of glibc's checked functions.
    lintian --pedantic --display-info --display-experimental --show-overrides "$deb" >"$work/lintian.log" 2>&1 ||
      { cat "$work/lintian.log" >&2; fail "lintian failed"; }
    expected="O: quirkrank: spelling-error-in-binary serie series [usr/bin/quirkrank]"
    if [ "$build_type" != Release ]; then
      expected="$(printf '%s\n%s\n%s' "I: quirkrank: hardening-no-fortify-functions [usr/bin/quirkrank-cli]" \
        "I: quirkrank: hardening-no-fortify-functions [usr/bin/quirkrank]" "$expected")"
    fi
    found="$(grep -v -e '^N: ' -e '^running with root privileges' "$work/lintian.log" | LC_ALL=C sort || true)"
    [ "$found" = "$expected" ] ||
      fail "$(printf 'lintian found other things than expected in a %s build:\n%s' "$build_type" "$found")"
    ;;
  *)
    fail "unknown mode '$mode': install or package"
    ;;
esac
echo "PASS: $mode"
