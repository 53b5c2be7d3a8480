#!/usr/bin/env bash
# Builds the Debian package of the current tree as dh builds a package: in a fresh build folder
# (build-package/, removed first), with Debian's build flags from dpkg-buildflags (hardening
# included) reaching the compiler, at their -O2 (CMake's build type None, as dh uses), then
# CPack's DEB generator: kinovara_<version>_<arch>.deb and its debug symbols in
# kinovara-dbgsym_<version>_<arch>.ddeb. It installs nothing: without its build dependencies
# (packaging/build-depends) it names the missing ones and stops. Prints the .deb's path last.
#   scripts/package.sh [extra cmake args...]
# DEB_BUILD_OPTIONS=parallel=N limits the build to N jobs. Install the result with:
#   sudo apt-get install ./build-package/kinovara_<version>_<arch>.deb
set -euo pipefail
cd "$(dirname "$0")/.."

build_deps=$(grep -v '^#' packaging/build-depends | paste -sd, - | sed 's/,/, /g')
if ! dpkg-checkbuilddeps -d "$build_deps" /dev/null; then
  echo "package: install the missing build dependencies (scripts/setup.sh installs them), then run this again" >&2
  exit 1
fi

build_dir=build-package
rm -rf "$build_dir"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
eval "$(dpkg-buildflags --export=sh)"
# CMake takes CFLAGS, CXXFLAGS and LDFLAGS from the environment but not CPPFLAGS: the preprocessor
# flags (-D_FORTIFY_SOURCE=2) go with the compiler's, as dh's CMake build passes them. NDEBUG as
# in the builds the tests check (assertions off).
export CFLAGS="$CPPFLAGS $CFLAGS -DNDEBUG" CXXFLAGS="$CPPFLAGS $CXXFLAGS -DNDEBUG"
jobs=$(nproc)
if [[ "${DEB_BUILD_OPTIONS:-}" =~ parallel=([0-9]+) ]]; then
  jobs=${BASH_REMATCH[1]}
fi
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
  -DKINO_BUILD_TESTS=OFF -DKINO_BUILD_BENCH=OFF "$@" >&2
cmake --build "$build_dir" --parallel "$jobs" >&2
(cd "$build_dir" && fakeroot cpack -G DEB >&2)

# CPack's debug symbol package lists its files in md5sums by their absolute paths in CPack's work
# folder and has no documentation folder: mended as dh_strip makes one (relative md5sums, the
# .debug files not executable, /usr/share/doc/kinovara-dbgsym a link to kinovara's).
mend_dbgsym() {
  local ddeb=$1 work="$build_dir/dbgsym-mend"
  rm -rf "$work"
  dpkg-deb -R "$ddeb" "$work"
  find "$work/usr/lib/debug" -type f -name '*.debug' -exec chmod 0644 {} +
  mkdir -p "$work/usr/share/doc"
  ln -s kinovara "$work/usr/share/doc/kinovara-dbgsym"
  (cd "$work" && find usr -type f -print0 | sort -z | xargs -0 md5sum) > "$work/DEBIAN/md5sums"
  dpkg-deb --root-owner-group -b "$work" "$ddeb" >&2
  rm -rf "$work"
}
for ddeb in "$build_dir"/kinovara-dbgsym_*.ddeb; do
  [ -e "$ddeb" ] && mend_dbgsym "$ddeb"
done
deb=$(ls "$build_dir"/kinovara_*.deb)
echo "$(pwd)/$deb"
