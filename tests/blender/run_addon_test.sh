#!/bin/sh
# Runs the add-on's test in a headless Blender (CTest test blender_addon).
#   run_addon_test.sh <blender_pose_datagrams program> <source folder>
# Exits 77 (CTest: skipped) when blender is not on the path.
set -eu
writer=$1
source=$2
if ! command -v blender >/dev/null 2>&1; then
  echo "skipped: no blender"
  exit 77
fi
if [ ! -f "$source/tools/pose-stream/kinovara_stream.py" ]; then
  echo "the add-on's decoder $source/tools/pose-stream/kinovara_stream.py is missing" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$writer" "$work/datagrams"
cd "$work"
blender -b --factory-startup -noaudio --python-exit-code 1 \
  --python "$source/tests/blender/test_kinovara_live.py" -- \
  "$work/datagrams" "$source/tools/blender" "$source/tools/pose-stream"
