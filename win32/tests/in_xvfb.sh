#!/bin/sh
# Runs a command with an X server of its own, for Windows programs under Wine
# that open windows.
#
# usage: in_xvfb.sh XVFB_SH COMMAND [ARGUMENT...]
set -eu
# shellcheck source=../../scripts/lib/wait.sh
. "$(dirname "$1")/wait.sh"
# shellcheck source=../../scripts/lib/xvfb.sh
. "$1"
shift
trap xvfb_stop EXIT
xvfb_start 1024x768x24
"$@"
