#!/usr/bin/env bash
# Sets up, builds and starts the application (run-time files are read from build/Resources).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh build -DKINO_BUILD_TESTS=OFF
cd build
exec ./Kinovara "$@"
