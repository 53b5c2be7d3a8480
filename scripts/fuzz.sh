#!/usr/bin/env bash
# Builds the fuzz targets (clang with libFuzzer, AddressSanitizer and UBSan) in build-fuzz/ and runs
# them. Installs clang and its run-time libraries from Debian when missing.
#   scripts/fuzz.sh                   list the targets
#   scripts/fuzz.sh build             build every target
#   scripts/fuzz.sh TARGET [SECONDS]  build and run one target (default 600 s)
#   scripts/fuzz.sh all [SECONDS]     every target in turn, SECONDS each
#   scripts/fuzz.sh seeds             rewrite the committed seeds from the program's own writers
# The run grows a working corpus in build-fuzz/corpus/TARGET from the committed seeds in
# fuzz/corpus/TARGET (with the dictionary fuzz/dict/TARGET.dict where there is one); crashes, hangs
# (over FUZZ_TIMEOUT seconds per input, default 1) and leaks land in build-fuzz/artifacts/TARGET/.
# A fixed crash's input belongs in fuzz/corpus/TARGET, which the test program test_fuzz_replay
# replays in every test build. FUZZ_JOBS sets the compile jobs (default 4); runs are niced.
set -euo pipefail
cd "$(dirname "$0")/.."

targets=()
for f in fuzz/targets/*.cpp; do
  name=$(basename "$f" .cpp)
  [ "$name" = FuzzSupport ] || targets+=("$name")
done

if [ $# -eq 0 ]; then
  echo "usage: scripts/fuzz.sh build | seeds | all [seconds] | TARGET [seconds]"
  echo "targets: ${targets[*]}"
  exit 0
fi
what=$1
seconds=${2:-600}

packages=(clang-14 libclang-rt-14-dev)
scripts/install-packages.sh fuzz "${packages[@]}"

build=build-fuzz
if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -G Ninja -DKINO_FUZZ=ON -DKINO_BUILD_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi

case "$what" in
  build|all) build_targets=("${targets[@]/#/fuzz_}") ;;
  seeds) build_targets=(fuzz_make_seeds) ;;
  *)
    if [ ! -f "fuzz/targets/$what.cpp" ]; then
      echo "fuzz: no target '$what' (targets: ${targets[*]})" >&2
      exit 2
    fi
    build_targets=("fuzz_$what") ;;
esac
cmake --build "$build" -j "${FUZZ_JOBS:-4}" --target "${build_targets[@]}"
[ "$what" = build ] && exit 0
if [ "$what" = seeds ]; then
  ASAN_OPTIONS=detect_leaks=0 "$build/fuzz/fuzz_make_seeds" . fuzz/corpus
  exit 0
fi

run_one() {
  local t=$1
  local corpus="$build/corpus/$t" artifacts="$build/artifacts/$t"
  mkdir -p "$corpus" "$artifacts" "fuzz/corpus/$t"
  local args=(-max_total_time="$seconds" -timeout="${FUZZ_TIMEOUT:-1}" -rss_limit_mb=2048
              -artifact_prefix="$artifacts/" -print_final_stats=1)
  [ -f "fuzz/dict/$t.dict" ] && args+=(-dict="fuzz/dict/$t.dict")
  echo "fuzz: $t for ${seconds}s"
  nice -n 10 "$build/fuzz/fuzz_$t" "${args[@]}" "$corpus" "fuzz/corpus/$t"
}

if [ "$what" = all ]; then
  for t in "${targets[@]}"; do run_one "$t"; done
else
  run_one "$what"
fi
