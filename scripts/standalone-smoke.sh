#!/usr/bin/env bash
# Starts the Standalone build under a virtual X display, takes screenshots, clicks "BYPASS",
# drags the first stage card to the last slot, opens the preset list and the save dialog,
# and checks that the window reacted.
#
#   scripts/standalone-smoke.sh [build-dir] [output-dir]
#
# Needs xvfb-run, xdotool and ImageMagick (import, compare, convert); installs them when missing. Screenshots land in the
# output directory (default /tmp/halcyne-smoke): 1-start.png, 2-bypass-on.png,
# 3-bypass-off.png, 4-dragging.png, 5-dropped.png, 6-preset-list.png, 7-save-dialog.png,
# the editor alone in editor.png, and a report in report.txt. When the build has
# halcyne-snapshot, the window is also compared with its offscreen picture. The Standalone runs with a private HOME
# and configuration folder, so that its settings files start empty (the editor at 100 %) and the
# stage order starts at gate, delay, space.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${1:-${HALCYNE_BUILD_DIR:-$ROOT/build}}"
OUT_DIR="${2:-/tmp/halcyne-smoke}"
APP="$BUILD_DIR/Halcyne_artefacts/Release/Standalone/Halcyne"

if [ ! -x "$APP" ]; then
    echo "standalone-smoke: no Standalone at $APP (build the Halcyne_Standalone target)" >&2
    exit 2
fi

bash "$ROOT/scripts/setup.sh" smoke

mkdir -p "$OUT_DIR"
rm -f "$OUT_DIR"/*.png "$OUT_DIR"/report.txt

# Everything that needs the display runs inside one xvfb-run.
exec xvfb-run -a -s "-screen 0 1600x1000x24" bash -s "$APP" "$OUT_DIR" "$BUILD_DIR/bin/halcyne-snapshot" <<'INNER'
set -euo pipefail
APP="$1"
OUT="$2"
SNAPSHOT="$3"
report() { echo "$*" | tee -a "$OUT/report.txt"; }

SMOKE_HOME="$(mktemp -d)"
HOME="$SMOKE_HOME" XDG_CONFIG_HOME="$SMOKE_HOME/.config" "$APP" >"$OUT/standalone.log" 2>&1 &
PID=$!
cleanup() { kill "$PID" 2>/dev/null || true; wait "$PID" 2>/dev/null || true; rm -rf "$SMOKE_HOME"; }
trap cleanup EXIT

# Wait for the main window (up to 30 s).
WID=""
for _ in $(seq 1 60); do
    WID="$(xdotool search --onlyvisible --name '^Halcyne$' 2>/dev/null | head -1 || true)"
    [ -n "$WID" ] && break
    sleep 0.5
done
if [ -z "$WID" ]; then
    report "FAIL: no Halcyne window appeared"
    exit 1
fi
sleep 2   # let the first frames of the animation paint

eval "$(xdotool getwindowgeometry --shell "$WID")"   # X, Y, WIDTH, HEIGHT
report "window $WID at $X,$Y size ${WIDTH}x${HEIGHT}"

# The editor is the 1220 x 790 area at the bottom of the window's content, inside the
# window's thin border (above it the Standalone's own title bar and, when shown, its
# notification bar).
BORDER=$(( (WIDTH - 1220) / 2 ))
EX=$(( X + BORDER ))
EY=$(( Y + HEIGHT - 790 - BORDER ))
report "editor origin assumed at $EX,$EY"

shot() { import -window root "$OUT/$1"; }
crop() { convert "$OUT/$1" -crop "$2" +repage "$OUT/$3"; }
differs() {   # differs a.png b.png geometry -> prints number of differing pixels in that area
    crop "$1" "$3" a-crop.png; crop "$2" "$3" b-crop.png
    compare -metric AE "$OUT/a-crop.png" "$OUT/b-crop.png" null: 2>&1 || true
}

shot 1-start.png
crop 1-start.png "1220x790+$EX+$EY" editor.png
report "editor crop: $OUT/editor.png"

# The window shows what the offscreen renderer draws: compare the rhythm and delay panels
# (no animation there) with a halcyne-snapshot picture of a fresh processor.
if [ -x "$SNAPSHOT" ]; then
    env -u DISPLAY "$SNAPSHOT" --out "$OUT/offscreen.png" >/dev/null
    crop editor.png 300x700+0+0 a-crop.png; crop offscreen.png 300x700+0+0 b-crop.png
    n="$(compare -metric AE -fuzz 2% "$OUT/a-crop.png" "$OUT/b-crop.png" null: 2>&1 || true)"
    report "left panels vs offscreen snapshot: $n pixels differ"
    [ "${n%% *}" -lt 100 ] || { report "FAIL: the window does not match the offscreen picture"; exit 1; }
fi

# BYPASS: (1092, 24, 78, 30)
BYPASS_AREA="78x30+$(( EX + 1092 ))+$(( EY + 24 ))"
xdotool mousemove $(( EX + 1131 )) $(( EY + 39 )) click 1
sleep 0.5
xdotool mousemove $(( EX + 600 )) $(( EY + 760 ))   # move away so the hover tint is gone
sleep 0.5
shot 2-bypass-on.png
n="$(differs 1-start.png 2-bypass-on.png "$BYPASS_AREA")"
report "bypass on: $n pixels of the button changed"
[ "${n%% *}" -gt 50 ] || { report "FAIL: BYPASS did not change its look"; exit 1; }

xdotool mousemove $(( EX + 1131 )) $(( EY + 39 )) click 1
sleep 0.5
xdotool mousemove $(( EX + 600 )) $(( EY + 760 ))
sleep 0.5
shot 3-bypass-off.png
n="$(differs 1-start.png 3-bypass-off.png "$BYPASS_AREA")"
report "bypass off again: $n pixels differ from the start"
[ "${n%% *}" -lt 50 ] || { report "FAIL: BYPASS did not return to its first look"; exit 1; }

# Stage train: view at (378, 582, 464, 35); cards 106 wide, slot pitch 130, centred, so the
# first card's centre is at (480, 599) and the last slot's at (740, 599)
TRAIN_AREA="464x35+$(( EX + 378 ))+$(( EY + 582 ))"
# (the card moves on once its centre passes the next slot's centre, so go a little beyond).
xdotool mousemove $(( EX + 480 )) $(( EY + 599 )) mousedown 1
for dx in 20 40 60 80 100 120 140 160 180 195; do
    xdotool mousemove $(( EX + 480 + dx )) $(( EY + 599 ))
    sleep 0.05
done
sleep 0.3
shot 4-dragging.png   # the card between the second and third slot
for dx in 220 240 260 280 290; do
    xdotool mousemove $(( EX + 480 + dx )) $(( EY + 599 ))
    sleep 0.05
done
xdotool mouseup 1
sleep 0.5
xdotool mousemove $(( EX + 600 )) $(( EY + 760 ))
sleep 0.5
shot 5-dropped.png
n="$(differs 1-start.png 5-dropped.png "$TRAIN_AREA")"
report "card drag: $n pixels of the stage train changed"
[ "${n%% *}" -gt 200 ] || { report "FAIL: dragging a card changed nothing"; exit 1; }

# Preset list: the choice box of the preset bar (650, 24, 297, 30) spans x 678..855.
xdotool mousemove $(( EX + 760 )) $(( EY + 39 )) click 1
sleep 0.8
shot 6-preset-list.png
xdotool key Escape
sleep 0.3
n="$(differs 5-dropped.png 6-preset-list.png "300x120+$(( EX + 660 ))+$(( EY + 56 ))")"
report "preset list: $n pixels under the box changed while it was open"
[ "${n%% *}" -gt 200 ] || { report "FAIL: the preset list did not open"; exit 1; }

# "SAVE" (887..947): the save dialog opens as its own window; Escape cancels it.
xdotool mousemove $(( EX + 917 )) $(( EY + 39 )) click 1
DIALOG=""
for _ in $(seq 1 20); do
    DIALOG="$(xdotool search --onlyvisible --name '^Save Preset$' 2>/dev/null | head -1 || true)"
    [ -n "$DIALOG" ] && break
    sleep 0.25
done
sleep 0.5
shot 7-save-dialog.png
[ -n "$DIALOG" ] || { report "FAIL: SAVE opened no dialog"; exit 1; }
report "save dialog: window $DIALOG"
xdotool key Escape
sleep 0.5

crop 5-dropped.png "$TRAIN_AREA" train-after.png
crop 1-start.png "$TRAIN_AREA" train-before.png
rm -f "$OUT/a-crop.png" "$OUT/b-crop.png"
report "OK"
INNER
