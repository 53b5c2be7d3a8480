#!/usr/bin/env bash
# Sets up, builds (with AddressSanitizer and UndefinedBehaviorSanitizer) every test and every benchmark
# (compiled so they keep building; not run) and runs every test.
# Widget tests use the offscreen platform; the whole run sits under xvfb-run for tests that need OpenGL.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh build-tests -DKINO_SANITIZE=ON -DKINO_BUILD_TESTS=ON -DKINO_BUILD_BENCH=ON
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export QT_QPA_PLATFORM=offscreen
cd build-tests
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j "$(nproc)" "$@"
