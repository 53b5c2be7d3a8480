#!/usr/bin/env bash
# Builds a Debian package of the current tree: a Release build without tests in build-package/,
# then CPack's DEB generator (dependencies from dpkg-shlibdeps). Prints the .deb's path last.
#   scripts/package.sh [extra cmake args...]
# Install it with: sudo apt install ./build-package/kinovara_<version>_<arch>.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-packages.sh package dpkg-dev fakeroot file librsvg2-bin >&2
build_dir=build-package
# Debian's hardening flags, as a package build gets them.
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
scripts/setup.sh "$build_dir" -DCMAKE_BUILD_TYPE=Release -DKINO_BUILD_TESTS=OFF -DKINO_BUILD_BENCH=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr "$@" >&2
rm -f "$build_dir"/kinovara_*.deb
(cd "$build_dir" && fakeroot cpack -G DEB >&2)
deb=$(ls "$build_dir"/kinovara_*.deb)
echo "$(pwd)/$deb"
