#!/bin/sh
# Imports the naming presets' exports in a headless Blender (CTest test blender_export_presets).
#   run_export_presets_test.sh <blender_export_presets program> <source folder>
# Exits 77 (CTest: skipped) when blender is not on the path.
set -eu
command -v blender >/dev/null 2>&1 || { echo "skipped: no blender"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Written from the source folder, where the default FBX export finds its template.
(cd "$2" && "$1" "$work")
cd "$work"
blender -b --factory-startup -noaudio --python-exit-code 1 \
  --python "$2/tests/blender/test_export_presets.py" -- "$work"
