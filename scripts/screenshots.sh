#!/usr/bin/env bash
# Takes the README's pictures (docs/images/*.png): starts the program with --simulate under Xvfb on
# a fresh run folder, drives it with the keyboard and the mouse (xdotool) as a user would and saves
# the main window (its 3D view zoomed out to both actors' hands), the take manager with a recorded take, the settings dialog, the About window, a
# plot of a finger sensor and the calibration panel of both actors (imagemagick), and Blender
# following both actors through the pose stream (scripts/blender_screenshot.sh; only when the
# Debian package blender is installed).
# There is no window manager: a dialog is closed with its own button, never by destroying its
# window (the program would go on waiting for the modal dialog and take no more input).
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
  exec env KINO_SHOTS_INSIDE=1 xvfb-run -a -s "-screen 0 1920x1200x24" "$0" "$build"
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

# The main window (a window of that title seen early may still be replaced: tried again).
for _ in $(seq 30); do
  main=$(xdotool search --sync --onlyvisible --name '^Daktilune' | head -n1)
  xdotool windowmove "$main" 0 0 windowsize "$main" 1600 1150 2>/dev/null && break
  sleep 1
done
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
# Closes a dialog with the button at (x, y) in it and waits until it is gone.
dismiss() {
  local window=$1 title=$2
  xdotool mousemove --window "$window" "$3" "$4" click 1
  for _ in $(seq 20); do
    xdotool search --onlyvisible --name "$title" >/dev/null 2>&1 || return 0
    sleep 0.5
  done
  echo "screenshots: the window '$title' did not close" >&2
  exit 1
}

# The main window: the 3D view starts with the first actor's hands seen from about 3.3 m; seven
# wheel steps out (towards the user) over the view bring the second actor's hands in as well, and
# a drag with the middle button to the right (a quarter of the view) moves the camera 1 m to the
# left, between the two actors.
view_x=${KINO_SHOT_VIEW_X:-700} view_y=${KINO_SHOT_VIEW_Y:-500}
xdotool mousemove --window "$main" "$view_x" "$view_y" click --repeat 7 --delay 200 5
sleep 1
xdotool mousemove --window "$main" "$view_x" "$view_y" mousedown 2 sleep 0.3 \
  mousemove --window "$main" $((view_x + 100)) "$view_y" sleep 0.3 \
  mousemove --window "$main" $((view_x + 190)) "$view_y" sleep 0.3 mouseup 2
sleep 2
shot "$main" main-window

# A take: record four seconds (F2 starts, F3 ends: the motion menu's first-run keys), then the
# right dock's take page (its tab).
keys F2
sleep 4
keys F3
sleep 2
click "${KINO_SHOT_TAKES_X:-1279}" "${KINO_SHOT_TAKES_Y:-1000}" 2
shot "$main" take-manager

# Settings dialog: the tool bar's options button.
click "${KINO_SHOT_OPTIONS_X:-120}" "${KINO_SHOT_OPTIONS_Y:-60}" 3
settings=$(window_named '^选项$')
[ -n "$settings" ] || { echo "screenshots: the settings dialog did not open" >&2; exit 1; }
sleep 2
shot "$settings" settings
dismiss "$settings" '^选项$' 738 691  # 取 消

# About window: the help menu (Alt+H), its entry 关于软件(&A).
keys alt+h
keys a
about=$(window_named '^关于')
[ -n "$about" ] || { echo "screenshots: the About window did not open" >&2; exit 1; }
sleep 2
shot "$about" about
dismiss "$about" '^关于' 705 525  # 确  定

# The calibration panels of both actors, side by side: two panels need about 930 pixels, so the
# window grows to the screen's width (the central view takes the extra width) and the right dock's
# edge is dragged to the 3D view's narrowest, as a user would.
click "${KINO_SHOT_CALIB_TAB_X:-1135}" "${KINO_SHOT_CALIB_TAB_Y:-1000}" 2
xdotool windowsize "$main" 1920 1150
sleep 2
edge=${KINO_SHOT_DOCK_EDGE:-1415}  # the dock's edge once the window is 1920 wide
xdotool mousemove "$edge" 300 mousedown 1 sleep 0.3 mousemove $((edge - 100)) 300 sleep 0.3 \
  mousemove 0 300 sleep 0.3 mouseup 1
sleep 2
shot "$main" calibration "${KINO_SHOT_CALIBRATION:-1015x925+905+85}"

# A plot: the first actor's left glove (a click on its row, Right opens it), its third finger
# sensor (three times Down), the context menu (Menu key) and its fifth entry, the quaternion. The
# window is narrowed again and the bottom docks are given the height of the 3D view (its lower
# edge dragged up), so that the curves read well in the picture of the whole window.
xdotool windowsize "$main" 1280 1150
sleep 2
click "${KINO_SHOT_GLOVE_X:-80}" "${KINO_SHOT_GLOVE_Y:-234}" 1
keys Right Down Down Down Menu
xdotool key --delay 200 Down Down Down Down Down Return
sleep 2
edge=${KINO_SHOT_VIEW_EDGE:-763}  # the 3D view's lower edge once the plot dock shows
xdotool mousemove 800 "$edge" mousedown 1 sleep 0.3 mousemove 800 $((edge - 60)) sleep 0.3 \
  mousemove 800 0 sleep 0.3 mouseup 1
sleep 8  # eight seconds of curves
shot "$main" plots

# Blender following both actors live through its add-on (tools/blender), when Blender is installed.
"$root/scripts/blender_screenshot.sh" "$out/blender-live.png"
