#!/usr/bin/env bash
# Installs what the build needs from Debian's packages (only what is missing), then configures and
# builds. Safe to run again: with everything present it only runs the incremental build.
#   scripts/setup.sh [build-dir] [extra cmake args...]
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build ccache pkg-config
  qtbase5-dev qtbase5-dev-tools qttools5-dev qttools5-dev-tools qtmultimedia5-dev
  libqt5opengl5-dev libqt5svg5-dev
  libopenscenegraph-dev
  libopencv-core-dev libopencv-imgproc-dev libopencv-videoio-dev libeigen3-dev rapidjson-dev
  libpcap-dev libusb-1.0-0-dev liblo-dev
  libqcustomplot-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  python3 liblo-tools
  xvfb xauth libgl1-mesa-dri mesa-utils
  assimp-utils zlib1g-dev libarchive-dev libtinygltf-dev python3-numpy
  openssl
  fonts-wqy-microhei fonts-dejavu-core qttranslations5-l10n
  # The fonts a desktop commonly has besides: the window tests run with them as well.
  fonts-droid-fallback fonts-noto-core fonts-urw-base35
  breeze-icon-theme librsvg2-bin
  universal-ctags
)

scripts/install-packages.sh setup "${packages[@]}"

build_dir="${1:-build}"
shift || true
generator=()
[ -f "$build_dir/CMakeCache.txt" ] || generator=(-G Ninja)
cmake -S . -B "$build_dir" "${generator[@]}" "$@"
# The Khronos glTF validator for the test gltf_validator, where npm is present (the test is skipped
# without it): installed once into <build>/npm.
if command -v npm >/dev/null 2>&1 && [ ! -f "$build_dir/npm/node_modules/gltf-validator/package.json" ]; then
  npm install --prefix "$build_dir/npm" --no-audit --no-fund --loglevel=error gltf-validator >/dev/null ||
    echo "setup: npm could not install gltf-validator; the test gltf_validator will be skipped" >&2
fi
cmake --build "$build_dir" --parallel "$(nproc)"
