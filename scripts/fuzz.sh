#!/usr/bin/env bash
# Builds the fuzz targets with clang in their own build directory and runs each for a
# bounded time. Exits non-zero when any target finds something; the input that broke it is
# kept in the build directory's artifacts/.
#   FUZZ_SECONDS   seconds per target (default 20)
#   FUZZ_BUILD_DIR build directory (default build-fuzz)
#   JOBS           build jobs (default 2)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-20}
build=${FUZZ_BUILD_DIR:-build-fuzz}
targets=(fuzz_read_date fuzz_read_time fuzz_read_datetime fuzz_read_float fuzz_profile)

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DSAFEINI_FUZZ=ON \
  -DSAFEINI_BUILD_TESTS=OFF -DSAFEINI_BUILD_BENCH=OFF -DSAFEINI_BUILD_APP=OFF >/dev/null
cmake --build "$build" -j "${JOBS:-2}" --target "${targets[@]}"

# The profile target writes a file per input: memory-backed storage keeps it quick.
if [[ -d /dev/shm && -w /dev/shm ]]; then export TMPDIR=/dev/shm; fi

failed=()
mkdir -p "$build/artifacts" "$build/logs"
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  log="$build/logs/$target.log"
  dictionary=fuzz/readers.dict
  [[ $target == fuzz_profile ]] && dictionary=fuzz/profile.dict
  options=(-max_total_time="$seconds" -print_final_stats=1 -dict="$dictionary"
    -artifact_prefix="$build/artifacts/$target-")
  # New inputs go to the build's corpus; the checked-in seeds are only read.
  status=0
  "$build/fuzz/$target" "${options[@]}" "$corpus" "fuzz/seeds/$target" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  if ((status == 0)); then
    echo "$target: ${runs:-?} inputs in ${seconds} s, nothing found"
  else
    echo "$target: FOUND A PROBLEM (exit $status), see $log" >&2
    grep -E 'broken|ERROR|SUMMARY|Test unit written' "$log" >&2 || true
    failed+=("$target")
  fi
done

if ((${#failed[@]})); then
  echo "fuzzing found problems in: ${failed[*]}" >&2
  exit 1
fi
echo "fuzzing found nothing (${#targets[@]} targets, ${seconds} s each)"
