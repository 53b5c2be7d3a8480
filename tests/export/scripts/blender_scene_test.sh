#!/bin/sh
# Two actors' takes (Ben starting half a second after Anna, 2 m beside her) exported by
# kinovara-export --scene as one .glb and each on its own; Blender's own glTF importer reads the
# scene (blender_scene_check.py): two armatures named after the actors, the frame count of the
# longer take, each actor's hips at three instants within 1 mm of its own export's.
# Exits 77 (CTest: skipped) when blender is not on the path.
#   blender_scene_test.sh <kinovara-export> <export_sample_take>
set -eu
export_tool=$1
sample=$2
here=$(cd "$(dirname "$0")" && pwd)
if ! command -v blender >/dev/null 2>&1; then
  echo "skipped: no blender"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$sample" "$work/20261217_101500_Anna.RAW" 3 1760000000000 0
"$sample" "$work/20261217_101500_Ben.RAW" 2 1760000000500 2
"$export_tool" --scene "$work/20261217_101500_Anna.RAW" "$work/20261217_101500_Ben.RAW" --format glb \
  --out "$work/scene.glb"
"$export_tool" "$work/20261217_101500_Anna.RAW" "$work/20261217_101500_Ben.RAW" --format glb --out "$work/" 2>/dev/null
cd "$work"
blender -b --factory-startup -noaudio --python-exit-code 1 --python "$here/blender_scene_check.py" -- \
  "$work/scene.glb" 100 \
  Anna "$work/20261217_101500_Anna.glb" 301 0 \
  Ben "$work/20261217_101500_Ben.glb" 201 50
