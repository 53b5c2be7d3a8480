#!/bin/sh
# Runs one of the add-on's tests in a headless Blender (CTest tests blender_addon, blender_retarget).
#   run_addon_test.sh <blender_pose_datagrams program> <source folder> <test script>
# Builds the add-on's zip with scripts/build-blender-addon.py; the test installs it into a Blender
# user folder of its own. Exits 77 (CTest: skipped) when blender is not on the path.
set -eu
writer=$1
source=$2
script=$3
if ! command -v blender >/dev/null 2>&1; then
  echo "skipped: no blender"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$source/scripts/build-blender-addon.py" "$work/kinovara_live.zip" >/dev/null
"$writer" "$work/datagrams" >/dev/null 2>&1 || "$writer" "$work/datagrams"
export BLENDER_USER_CONFIG="$work/config" BLENDER_USER_SCRIPTS="$work/scripts"
mkdir -p "$BLENDER_USER_CONFIG" "$BLENDER_USER_SCRIPTS"
cd "$work"
blender -b --factory-startup -noaudio --python-exit-code 1 \
  --python "$source/tests/blender/$script" -- \
  "$work/datagrams" "$work/kinovara_live.zip" "$source"
