#!/bin/bash
# Builds the fuzz targets of tests/fuzz/ with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) in build-fuzz/ and runs each one for
# KX_FUZZ_RUNS executions or KX_FUZZ_SECONDS seconds, whichever comes first,
# KX_FUZZ_JOBS targets at a time. Prints executions and exec/s per target and
# leaves a crashing input in build-fuzz/artifacts/<target>/.
#
#   tools/fuzz.sh                    every target
#   tools/fuzz.sh codec textin       only these
#
# Needs clang-14 and libclang-rt-14-dev (Debian packages).
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${KX_FUZZ_BUILD:-$root/build-fuzz}
runs=${KX_FUZZ_RUNS:-1000000}
seconds=${KX_FUZZ_SECONDS:-600}
jobs=${KX_FUZZ_JOBS:-2}
build_jobs=${KX_FUZZ_BUILD_JOBS:-4}
cc=${KX_FUZZ_CC:-clang-14}
cxx=${KX_FUZZ_CXX:-clang++-14}

flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
mkdir -p "$build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DKX_FUZZ=ON >"$build/configure.log" 2>&1 || { cat "$build/configure.log"; exit 1; }

if [ $# -gt 0 ]; then
  targets=("$@")
else
  IFS=';' read -r -a targets < <(tr -d '\n' <"$build/fuzz-targets.txt")
fi
cmake --build "$build" -j"$build_jobs" --target "${targets[@]/#/fuzz_}" >"$build/build.log" 2>&1 \
  || { tail -40 "$build/build.log"; exit 1; }

export KX_VIDEO=none KX_CLOCK=virtual SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# One target: new inputs go to build-fuzz/corpus/<t>, the seeds are the
# seed-* files of tests/fuzz/corpus/<t> (the crash-* files there are for the
# replay tests: one not yet mended would stop every start at once). After a crash the target starts again with what
# is left of its budget, so one known fault does not end the search; the log
# keeps libFuzzer's figures of every start.
run_one() {
  local t=$1 start now left done_runs n
  mkdir -p "$build/corpus/$t" "$build/artifacts/$t" "$build/seeds/$t"
  rm -f "$build/artifacts/$t"/* "$build/seeds/$t"/*
  cp "$root/tests/fuzz/corpus/$t"/seed-* "$build/seeds/$t"/
  : >"$build/fuzz-$t.log"
  start=$(date +%s)
  done_runs=0
  while :; do
    now=$(date +%s)
    left=$((seconds - (now - start)))
    [ "$left" -gt 0 ] && [ "$done_runs" -lt "$runs" ] || break
    (cd "$build" && "./tests/fuzz/fuzz_$t" -runs=$((runs - done_runs)) -max_total_time="$left" \
      -print_final_stats=1 -artifact_prefix="$build/artifacts/$t/" \
      "$build/corpus/$t" "$build/seeds/$t") >>"$build/fuzz-$t.log" 2>&1
    local rc=$?
    n=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/fuzz-$t.log" | awk '{s+=$1} END {print s+0}')
    done_runs=$n
    [ "$rc" -eq 0 ] && break
    echo "RESTART after exit $rc" >>"$build/fuzz-$t.log"
  done
  echo "elapsed $(( $(date +%s) - start ))" >>"$build/fuzz-$t.log"
}
export -f run_one
export build root runs seconds
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one {}'

printf '\n| target | executions | exec/s | seconds | crashes |\n|---|---:|---:|---:|---|\n'
failed=0
for t in "${targets[@]}"; do
  log=$build/fuzz-$t.log
  n=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | awk '{s+=$1} END {print s+0}')
  secs=$(sed -n 's/^elapsed //p' "$log" | tail -1)
  s=$(( ${secs:-0} > 0 ? n / secs : 0 ))
  crashes=$(ls "$build/artifacts/$t" 2>/dev/null | wc -l)
  [ "$crashes" -gt 0 ] && failed=1
  printf '| %s | %s | %s | %s | %s |\n' "$t" "$n" "$s" "${secs:-?}" "$crashes"
done
[ "$failed" -eq 0 ] || echo "crashing inputs: $build/artifacts/<target>/"
exit $failed
