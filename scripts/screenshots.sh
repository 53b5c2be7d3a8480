#!/usr/bin/env bash
# Takes the README's pictures (docs/images/*.png): starts the program with --simulate under Xvfb on
# a fresh run folder, drives it with the keyboard and the mouse (xdotool) and saves the main window,
# the calibration panel, the take manager with a recorded take, the plots, the settings dialog and
# the About window (imagemagick).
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
  exec env KINO_SHOTS_INSIDE=1 xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$build"
fi

run=$(mktemp -d)
cp -r "$build/Resources" "$run/"
cd "$run"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
"$build/Kinovara" --simulate >"$run/log.txt" 2>&1 &
app=$!
cleanup() {
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  rm -rf "$run"
}
trap cleanup EXIT

main=$(xdotool search --sync --onlyvisible --name 'Kinovara' | head -n1)
xdotool windowmove "$main" 0 0 windowsize "$main" 1280 1000
sleep 8  # the simulated suits are found and walk

# Saves a window as a compact PNG, at most 1000 pixels wide.
shot() {
  local window=$1 name=$2
  import -window "$window" "$run/$name.png"
  convert "$run/$name.png" -resize '1000x>' -colors 192 "PNG8:$out/$name.png"
  echo "screenshots: $out/$name.png"
}
# The first window whose title matches, once it shows.
window_named() { xdotool search --sync --onlyvisible --name "$1" | head -n1; }
click() { xdotool mousemove --window "$main" "$1" "$2" click 1; sleep "${3:-1}"; }
keys() { xdotool key --window "$main" --delay 150 "$@"; sleep 1; }

shot "$main" main-window

# Calibration panel: select the first suit in the device list.
click "${KINO_SHOT_SUIT_X:-90}" "${KINO_SHOT_SUIT_Y:-120}" 3
shot "$main" calibration

# A take: record three seconds with the timeline's record button, then show the take manager.
click "${KINO_SHOT_RECORD_X:-20}" "${KINO_SHOT_RECORD_Y:-700}" 3
click "${KINO_SHOT_RECORD_X:-20}" "${KINO_SHOT_RECORD_Y:-700}" 2
click "${KINO_SHOT_TAKES_X:-1100}" "${KINO_SHOT_TAKES_Y:-60}" 2
shot "$main" take-manager

# Plots: the window menu's fifth entry.
keys alt+w Down Down Down Down Return
sleep 2
shot "$main" plots

# Settings dialog: the tool bar's options button (F9).
keys F9
settings=$(window_named '^选项$')
sleep 1
shot "$settings" settings
xdotool key --window "$settings" Escape || true
xdotool windowclose "$settings" 2>/dev/null || xdotool windowkill "$settings" 2>/dev/null || true
sleep 1

# About window: the help menu's last entry.
keys alt+h Up Return
about=$(window_named '^关于')
sleep 1
shot "$about" about
