#!/usr/bin/env bash
# Takes the README's pictures (docs/images/*.png): starts the program with --simulate under Xvfb on
# a fresh run folder, drives it with the keyboard and the mouse (xdotool) and saves the main window,
# the calibration panel, the take manager with a recorded take, the settings dialog and the About
# window (imagemagick).
#   scripts/screenshots.sh [build-dir]      (default: build; built by scripts/setup.sh when missing)
# Needs the Debian packages xvfb, xauth, xdotool and imagemagick.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$(realpath -m "${1:-build}")
out="$root/docs/images"

if [ "${KINO_SHOTS_INSIDE:-}" != 1 ]; then
  for tool in xvfb-run xdotool import convert; do
    command -v "$tool" >/dev/null || { echo "screenshots: $tool missing (apt-get install xvfb xauth xdotool imagemagick)" >&2; exit 1; }
  done
  [ -x "$build/Kinovara" ] || scripts/setup.sh "$build" -DKINO_BUILD_TESTS=OFF
  mkdir -p "$out"
  exec env KINO_SHOTS_INSIDE=1 xvfb-run -a -s "-screen 0 1600x1200x24" "$0" "$build"
fi

run=$(mktemp -d)
cp -r "$build/Resources" "$run/"
cp "$build"/*.qm "$run/" 2>/dev/null || true
cd "$run"
export HOME="$run/home"  # the run's settings stay out of the user's
mkdir -p "$HOME"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
"$build/Kinovara" --simulate >"$run/log.txt" 2>&1 &
app=$!
cleanup() {
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  rm -rf "$run"
}
trap cleanup EXIT

main=$(xdotool search --sync --onlyvisible --name '^Daktilune' | head -n1)
xdotool windowmove "$main" 0 0 windowsize "$main" 1600 1150
sleep "${KINO_SHOT_SETTLE:-20}"  # the simulated suits are found and connected

# Saves a window (or the part given as WxH+X+Y) as a compact PNG, at most 1000 pixels wide.
shot() {
  local window=$1 name=$2 part=${3:-}
  import -window "$window" "$run/$name.png"
  if [ -n "$part" ]; then convert "$run/$name.png" -crop "$part" +repage "$run/$name.png"; fi
  convert "$run/$name.png" -resize '1000x>' -colors 192 "PNG8:$out/$name.png"
  echo "screenshots: $out/$name.png"
}
# The first window whose title matches, once it shows (empty after 30 s).
window_named() { timeout 30 xdotool search --sync --onlyvisible --name "$1" | head -n1 || true; }
click() { xdotool mousemove --window "$main" "$1" "$2" click 1; sleep "${3:-1}"; }
# Keys go to the focused window: Qt ignores keys sent to a window that has no focus.
keys() { xdotool windowfocus --sync "$main"; xdotool key --delay 200 "$@"; sleep 1; }

shot "$main" main-window

# The calibration panel is the right dock's first page and shows from the start.
shot "$main" calibration "${KINO_SHOT_CALIBRATION:-520x940+1090+90}"

# A take: record four seconds (F1 starts, F2 ends), then the right dock's take page (its tab).
keys F1
sleep 4
keys F2
sleep 2
click "${KINO_SHOT_TAKES_X:-1279}" "${KINO_SHOT_TAKES_Y:-1000}" 2
shot "$main" take-manager

# Settings dialog: the tool bar's options button.
click "${KINO_SHOT_OPTIONS_X:-120}" "${KINO_SHOT_OPTIONS_Y:-60}" 3
settings=$(window_named '^选项$')
[ -n "$settings" ] || { echo "screenshots: the settings dialog did not open" >&2; exit 1; }
sleep 2
shot "$settings" settings
xdotool windowclose "$settings" 2>/dev/null || true
sleep 1

# About window (F12).
keys F12
about=$(window_named '^关于')
if [ -n "$about" ]; then sleep 2; shot "$about" about; else echo "screenshots: the About window did not open" >&2; fi
