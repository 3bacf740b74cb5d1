# shellcheck shell=sh
# Shell functions for the test scripts' checks, each reported on a line of its
# own as PASS or FAIL with what it checked. Source this file; it runs nothing
# by itself.
#
# Scripts that run every check and count them:
#   check WHAT EXPECTED ACTUAL
#                         passes when ACTUAL is EXPECTED; a failure shows both
#   check_long WHAT EXPECTED ACTUAL
#                         the same for texts too long to print: it shows their
#                         lengths and where they part
#   check_succeeds WHAT COMMAND [ARGUMENT...]
#                         passes when the command succeeds
#   checks_summary [NOTE] prints the closing line, "N passed, N failed" (and
#                         NOTE after it), and fails when any check failed
#
# Scripts whose steps build on each other, which end at the first failure:
#   fail MESSAGE...       prints the failure on standard error and exits with
#                         status 1
#   pass MESSAGE...       prints a step that passed
#   require WHAT EXPECTED ACTUAL
#                         passes when ACTUAL is EXPECTED, else fails as check
#                         shows it
#   quietly LOG COMMAND [ARGUMENT...]
#                         runs the command with its output in LOG, and shows
#                         that output and fails only when the command fails

checks_passed=0
checks_failed=0

check() {
  if [ "$2" = "$3" ]; then
    checks_passed=$((checks_passed + 1))
    echo "PASS: $1"
  else
    checks_failed=$((checks_failed + 1))
    printf 'FAIL: %s\n  expected: [%s]\n  actual:   [%s]\n' "$1" "$2" "$3"
  fi
}

check_long() {
  if [ "$2" = "$3" ]; then
    checks_passed=$((checks_passed + 1))
    echo "PASS: $1 (${#3} characters)"
  else
    checks_failed=$((checks_failed + 1))
    checks_dir="$(mktemp -d)"
    printf '%s' "$2" >"$checks_dir/expected"
    printf '%s' "$3" >"$checks_dir/actual"
    printf 'FAIL: %s\n  expected %s characters, got %s; %s\n' "$1" "${#2}" "${#3}" \
      "$(cmp "$checks_dir/expected" "$checks_dir/actual" 2>&1 | head -n 1)"
    rm -rf "$checks_dir"
  fi
}

check_succeeds() {
  checks_what="$1"
  shift
  if "$@"; then
    checks_passed=$((checks_passed + 1))
    echo "PASS: $checks_what"
  else
    checks_failed=$((checks_failed + 1))
    echo "FAIL: $checks_what"
  fi
}

checks_summary() {
  echo "$checks_passed passed, $checks_failed failed${1:+ $1}"
  [ "$checks_failed" -eq 0 ]
}

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

pass() { echo "PASS: $*"; }

require() {
  if [ "$2" != "$3" ]; then
    printf 'FAIL: %s\n  expected: [%s]\n  actual:   [%s]\n' "$1" "$2" "$3" >&2
    exit 1
  fi
  pass "$1"
}

quietly() {
  checks_log="$1"
  shift
  if ! "$@" >"$checks_log" 2>&1; then
    cat "$checks_log" >&2
    fail "$*"
  fi
}
