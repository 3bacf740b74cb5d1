# shellcheck shell=sh
# The window's layout for the scripts that click it, read from the table that
# every window is built from (frontend/layout/Form1.json).

# usage: control_centre SCRIPTS_LIB NAME
# Prints where a click on the control NAME lands in the window's client area,
# the middle of its rectangle rounded down, as "X Y" (Edit1: "268 26"); fails,
# saying so, for a name the layout does not hold, and for a control whose
# middle another control covers, where a click would not reach it.
control_centre() {
  python3 -c '
import json, sys
with open(sys.argv[1], encoding="utf-8") as layout:
    controls = {c["name"]: c for c in json.load(layout)["controls"]}
if sys.argv[2] not in controls:
    sys.exit(f"control_centre: no control named {sys.argv[2]!r} in {sys.argv[1]}")
c = controls[sys.argv[2]]
x, y = c["left"] + c["width"] // 2, c["top"] + c["height"] // 2
for name, other in controls.items():
    if (name != sys.argv[2] and other["left"] <= x < other["left"] + other["width"]
            and other["top"] <= y < other["top"] + other["height"]):
        sys.exit(f"control_centre: the middle of {sys.argv[2]!r}, {x} {y}, lies in {name!r} too")
print(x, y)
' "$1/../../frontend/layout/Form1.json" "$2"
}
