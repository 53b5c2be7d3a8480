#!/usr/bin/env bash
# The README's picture of Blender following the actors of the pose stream (docs/images/blender-live.png).
# Run by scripts/screenshots.sh inside its X server while the program streams to 127.0.0.1:5001;
# works against any stream on that port given a display:
#   scripts/blender_screenshot.sh <png>
# Installs the add-on's zip into a fresh Blender user folder as a user would (Preferences > Add-ons >
# Install...), presses Start,
# frames the actors, shows the sidebar's Kinovara tab and saves Blender's window. Needs the
# Debian packages blender, xdotool and imagemagick; prints a note and does nothing without blender.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
out=$(realpath -m "$1")
if ! command -v blender >/dev/null; then
  echo "screenshots: blender not installed, no picture of Blender" >&2
  exit 0
fi
work=$(mktemp -d)
blender_pid=
cleanup() {
  if [ -n "$blender_pid" ]; then kill "$blender_pid" 2>/dev/null || true; wait "$blender_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
export BLENDER_USER_CONFIG="$work/config" BLENDER_USER_SCRIPTS="$work/scripts"
mkdir -p "$BLENDER_USER_CONFIG" "$BLENDER_USER_SCRIPTS"

python3 "$root/scripts/build-blender-addon.py" "$work/kinovara_live.zip" >/dev/null

# An empty scene (a file given on the command line also spares the splash screen).
blender -b --factory-startup -noaudio --python-expr "
import bpy
for o in list(bpy.data.objects):
    bpy.data.objects.remove(o)
bpy.ops.wm.save_as_mainfile(filepath='$work/scene.blend')" >"$work/prepare.txt" 2>&1

blender "$work/scene.blend" -noaudio -p 0 0 1600 1000 \
  --python "$root/scripts/blender_live_shot.py" -- \
  "$work/kinovara_live.zip" "$work/ready" >"$work/log.txt" 2>&1 &
blender_pid=$!
for _ in $(seq 600); do  # Blender starts slowly on a software renderer
  [ -s "$work/ready" ] && break
  kill -0 "$blender_pid" 2>/dev/null || { cat "$work/log.txt" >&2; exit 1; }
  sleep 1
done
[ -s "$work/ready" ] || { echo "screenshots: Blender did not get ready" >&2; cat "$work/log.txt" >&2; exit 1; }
window=$(xdotool search --onlyvisible --name 'Blender' | head -n1)
read -r tab_x tab_y <"$work/ready"
# The sidebar opens on its first tab (Tool; View follows, then Kinovara): Ctrl and the wheel over
# the sidebar step through its tabs.
xdotool mousemove --window "$window" "$tab_x" $((tab_y + 300))
for _ in 1 2; do
  xdotool keydown ctrl click 5 keyup ctrl
  sleep 1
done
xdotool mousemove --window "$window" 700 980  # the pointer out of the way
sleep 3
import -window "$window" "$work/shot.png"
convert "$work/shot.png" -resize '1000x>' -colors 192 "PNG8:$out"
echo "screenshots: $out"
