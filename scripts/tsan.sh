#!/usr/bin/env bash
# Builds everything with ThreadSanitizer in build-tsan/ and runs every test (every label) under it,
# the GL and window tests under xvfb-run. Any report fails its test (the test programs exit 66 on a
# report); the summary at the end counts the reports and names the tests that had one.
#   scripts/tsan.sh [ctest arguments...]   e.g. scripts/tsan.sh -L test_takes
# TSAN_JOBS sets the compile jobs (default 4), TSAN_TEST_JOBS the tests run at once (default 2).
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-tsan
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DKINO_TSAN=ON -DKINO_BUILD_TESTS=ON
fi
cmake --build "$build" -j "${TSAN_JOBS:-4}"

# The test programs read the suppressions by themselves; the programs that tests start from scripts
# (the installed program, kinovara-export) read them from here.
export TSAN_OPTIONS="${TSAN_OPTIONS:-suppressions=$PWD/scripts/tsan.supp second_deadlock_stack=1}"

log="$PWD/$build/tsan-ctest.log"
rc=0
(cd "$build" && QT_QPA_PLATFORM=offscreen xvfb-run -a -s "-screen 0 1280x1024x24" \
   ctest --output-on-failure -j "${TSAN_TEST_JOBS:-2}" --timeout 1200 -O "$log" "$@") || rc=$?

reports=$(grep -c "WARNING: ThreadSanitizer" "$log" || true)
echo "tsan: ${reports} report(s) in $log"
if [ "$reports" -gt 0 ]; then
  grep -A3 "WARNING: ThreadSanitizer" "$log" | grep -E "WARNING|#0" | sort | uniq -c | sort -rn | head -40
fi
exit $rc
