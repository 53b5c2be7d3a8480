#!/bin/sh
# A sample take exported by kinovara-export as .glb and as BVH; Blender's own glTF importer reads
# the .glb (blender_gltf_check.py): armature, skinned mesh, knee and elbow angles on every frame.
# Exits 77 (CTest: skipped) when blender is not on the path.
#   blender_gltf_test.sh <kinovara-export> <export_sample_take>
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
"$sample" "$work/take.RAW" 4
"$export_tool" "$work/take.RAW" --format glb --rate 60 --out "$work/" 2>/dev/null
"$export_tool" "$work/take.RAW" --format bvh --rate 60 --out "$work/" 2>/dev/null
cd "$work"
blender -b --factory-startup -noaudio --python-exit-code 1 \
  --python "$here/blender_gltf_check.py" -- "$work/take.glb" "$work/take.bvh"
