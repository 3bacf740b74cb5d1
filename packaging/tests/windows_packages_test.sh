#!/bin/sh
# The Windows packages as a user meets them. CPack packs the build into the
# zip and the installer. The zip must hold the program, the README and the
# licence in one folder. The installer runs under Wine in a private prefix,
# on Xvfb with openbox: a silent install must put those files and an
# uninstaller into Program Files (the 64-bit one for the 64-bit program),
# a shortcut into the Start menu and an entry among the installed programs
# with name, version, publisher and icon; the program, started through the
# shortcut, must come up and answer a click; a silent uninstall must then
# leave no file, shortcut or registry entry behind.
#
# usage: windows_packages_test.sh CMAKE CPACK BUILD_DIR WORK_DIR VERSION BITS SCRIPTS_LIB
#   BITS is 32 or 64, the program's.
set -eu
if [ "$#" -ne 7 ]; then
  echo "usage: $0 CMAKE CPACK BUILD_DIR WORK_DIR VERSION BITS SCRIPTS_LIB" >&2
  exit 2
fi
cmake="$1"
cpack="$2"
shift 2
build="$1"
work="$2"
version="$3"
bits="$4"
# shellcheck source=../../scripts/lib/wait.sh
. "$5/wait.sh"
# shellcheck source=../../scripts/lib/xvfb.sh
. "$5/xvfb.sh"
# shellcheck source=../../scripts/lib/wine-desktop.sh
. "$5/wine-desktop.sh"
# shellcheck source=../../scripts/lib/checks.sh
. "$5/checks.sh"
# shellcheck source=../../scripts/lib/layout.sh
. "$5/layout.sh"
wine_run="$5/wine-run.sh"
# Points inside the button and the result box, in the window's client coordinates.
button1="$(control_centre "$5" Button1)"
edit2="$(control_centre "$5" edit2)"

if [ "$bits" = 64 ]; then
  system=win64 program_files="Program Files"
else
  system=win32 program_files="Program Files (x86)"
fi
package="quirkrank-$version-$system"

# A fresh folder and prefix each time. A prefix takes 1.3 GB (Wine copies its
# DLLs into it), so a run that passes removes it again; one that fails leaves
# it for a look.
prefix="$work/prefix"
rm -rf "$work"
mkdir -p "$work"
quietly "$work/cpack.log" "$cpack" -G "ZIP;NSIS" --config "$build/CPackConfig.cmake" -B "$work/packages"

# The zip: one folder with the program, the README and the licence.
expected="$(printf '%s\n' "$package/LICENSE.txt" "$package/README.txt" "$package/quirkRank.exe")"
require "the zip holds the program, the README and the licence" "$expected" \
  "$("$cmake" -E tar tf "$work/packages/$package.zip" | grep -v '/$' | LC_ALL=C sort)"

# The installer, under Wine.
windows_dir="C:\\$program_files\\quirkRank"
install_dir="$prefix/drive_c/$program_files/quirkRank"
menu_dir="$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/quirkRank"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\quirkRank'
vendor_key='HKLM\Software\quirkRank developers\quirkRank'
wine() { wine_desktop_run "$@"; }
registry() { # KEY [BITS]: the key's values as "name=data" lines, in the program's view
  wine reg query "$1" "/reg:${2:-$bits}" 2>/dev/null | tr -d '\r' |
    sed -n 's/^ *\([A-Za-z]*\) *REG_[A-Z_]* *\(.*\)$/\1=\2/p' | LC_ALL=C sort
}

app=""
passed=no
cleanup() {
  wine_desktop_stop
  if [ -n "$app" ]; then wait "$app" 2>/dev/null || true; fi
  if [ "$passed" = yes ]; then rm -rf "$prefix"; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM
wine_desktop_start "$wine_run" "$prefix"

quietly "$work/install.log" wine "$work/packages/$package.exe" /S
pass "the silent install ends with status 0"
require "the installed files" "$(printf '%s\n' LICENSE.txt README.txt Uninstall.exe quirkRank.exe)" \
  "$(ls "$install_dir" | LC_ALL=C sort)"
cmp -s "$install_dir/quirkRank.exe" "$work/packages/_CPack_Packages/$system/NSIS/$package/quirkRank.exe" ||
  fail "the installed program is not the packed one"
require "the Start menu's shortcuts" "$(printf '%s\n' Uninstall.lnk quirkRank.lnk)" \
  "$(ls "$menu_dir" | LC_ALL=C sort)"
expected="$(printf '%s\n' "DisplayIcon=$windows_dir\\quirkRank.exe" "DisplayName=quirkRank" \
  "DisplayVersion=$version" NoModify=1 NoRepair=1 "Publisher=quirkRank developers" \
  "UninstallString=\"$windows_dir\\Uninstall.exe\"" "URLInfoAbout=https://quirkrank.invalid" \
  "Contact=developers@quirkrank.invalid" | LC_ALL=C sort)"
require "the entry among the installed programs" "$expected" "$(registry "$uninstall_key" |
  grep -v '^\(StartMenu\|HelpLink\|InstallToDesktop\|DoNotAddToPath\|AddToPath[A-Za-z]*\)=')"
if [ "$bits" = 64 ]; then
  # The installer is a 32-bit program, but the entry of a 64-bit one belongs
  # in the registry's 64-bit view.
  require "no entry in the registry's 32-bit view" "" "$(registry "$uninstall_key" 32)"
fi

# The program, as the Start menu starts it.
wine start "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\quirkRank\\quirkRank.lnk" \
  >"$work/start.log" 2>&1 &
app=$!
window="$(xvfb_wait_window quirkRank)" || fail "the installed program shows no window"
pass "the installed program shows its window"
# A click of the button at start-up shows "4 " in the result box, which is
# then read back through the clipboard, with a marker before the copy.
xvfb_mark_clipboard
xdotool windowfocus --sync "$window" 2>/dev/null || true
# shellcheck disable=SC2086 # each point is two coordinates
xdotool mousemove --window "$window" $button1 click 1
# shellcheck disable=SC2086
xdotool mousemove --window "$window" $edit2 click 1 key ctrl+End shift+ctrl+Home ctrl+c
require "a click in the installed program" "4 " "$(wine_desktop_copied)"
xdotool windowactivate --sync "$window" key alt+F4
xvfb_wait_gone quirkRank || fail "the installed program's window did not close"
wait "$app" 2>/dev/null || true
app=""

# The uninstaller copies itself elsewhere and ends at once; the copy does the
# work, so the test waits for every Wine process of the prefix to end.
quietly "$work/uninstall.log" wine "$windows_dir\\Uninstall.exe" /S
wineserver -w
pass "the silent uninstall ends with status 0"
[ ! -e "$install_dir" ] || fail "left behind in Program Files: $(ls -A "$install_dir" | tr '\n' ' ')"
pass "nothing left in Program Files"
[ ! -e "$menu_dir" ] || fail "left behind in the Start menu: $(ls -A "$menu_dir" | tr '\n' ' ')"
pass "nothing left in the Start menu"
require "the entry among the installed programs after the uninstall" "" "$(registry "$uninstall_key")"
require "the installer's own registry key after the uninstall" "" "$(registry "$vendor_key")"
passed=yes
