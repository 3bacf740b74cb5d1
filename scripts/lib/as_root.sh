# shellcheck shell=sh
# as_root COMMAND...: runs COMMAND as root, through sudo when this shell is
# not root already. Source this file; it runs nothing by itself.

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}
