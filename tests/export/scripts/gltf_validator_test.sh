#!/bin/sh
# A sample take exported by kinovara-export as .glb and as .gltf + .bin, each checked by the Khronos
# glTF validator (npm package gltf-validator): no error allowed. The validator is looked for in
# $GLTF_VALIDATOR_MODULES, then in <build>/npm/node_modules (scripts/setup.sh installs it there when
# npm is present). Exits 77 (CTest: skipped) without node or the validator.
#   gltf_validator_test.sh <kinovara-export> <export_sample_take> <build folder>
set -eu
export_tool=$1
sample=$2
build=$3
here=$(cd "$(dirname "$0")" && pwd)
if ! command -v node >/dev/null 2>&1; then
  echo "skipped: no node"
  exit 77
fi
modules=""
for candidate in "${GLTF_VALIDATOR_MODULES:-}" "$build/npm/node_modules"; do
  if [ -n "$candidate" ] && [ -f "$candidate/gltf-validator/package.json" ]; then
    modules=$candidate
    break
  fi
done
if [ -z "$modules" ]; then
  echo "skipped: gltf-validator not installed (scripts/setup.sh installs it with npm)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$sample" "$work/take.RAW" 3
for naming in own mixamo; do
  for format in glb gltf; do
    mkdir -p "$work/$naming"
    "$export_tool" "$work/take.RAW" --format "$format" --naming "$naming" --out "$work/$naming/" 2>/dev/null
    echo "$naming $format:"
    node "$here/validate_gltf.js" "$modules" "$work/$naming/take.$format"
  done
done
# A scene of two actors, one starting half a second after the other.
"$sample" "$work/b.RAW" 2 1760000000500 2
mkdir -p "$work/scene"
for format in glb gltf; do
  "$export_tool" --scene "$work/take.RAW" "$work/b.RAW" --format "$format" --out "$work/scene/scene.$format" 2>/dev/null
  echo "scene $format:"
  node "$here/validate_gltf.js" "$modules" "$work/scene/scene.$format"
done
