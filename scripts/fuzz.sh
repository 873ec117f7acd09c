#!/usr/bin/env bash
# Robustness runs with clang's sanitizers: the libFuzzer targets of the three plug-ins, their
# batch entries, lns_op and the golden-vector check for the given time each (in parallel), the
# property and thread tests under AddressSanitizer and UndefinedBehaviorSanitizer, and the thread
# tests under ThreadSanitizer. Exits nonzero on any crash, sanitizer report or failed test.
#
# Usage: scripts/fuzz.sh [seconds-per-plug-in [parallel-jobs-per-target]]
#        (defaults 60 and 1; a long campaign on 12 cores: scripts/fuzz.sh 1800 2). With more than one
#        job per target, libFuzzer's fork mode runs them on one shared corpus.
# Env:   FUZZ_BUILD_DIR (default build-fuzz; the ThreadSanitizer build is FUZZ_BUILD_DIR-tsan)
#        FUZZ_JOBS      (parallel compile jobs, default nproc)
#        FUZZ_TARGETS   (the targets to run, default all eight, e.g. "estim_a estim_b_run lns_op")
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
parallel=${2:-1}
if ! [[ "$parallel" =~ ^[1-9][0-9]*$ ]]; then
  echo "fuzz: parallel jobs per target must be a whole number >= 1, got '$parallel'" >&2
  exit 2
fi
build=${FUZZ_BUILD_DIR:-build-fuzz}
tsan_build=${build}-tsan
jobs=${FUZZ_JOBS:-$(nproc)}
# The three plug-ins, their batch entries and the entries' many-record form, one libFuzzer target
# each, lns_op and the trace check.
plugins=(estim_a estim_b estim_c estim_a_run estim_b_run estim_c_run estim_a_records estim_b_records estim_c_records
         lns_op trace_check)
if [ -n "${FUZZ_TARGETS:-}" ]; then
  read -r -a plugins <<<"$FUZZ_TARGETS"
fi

if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ not found (scripts/test.sh installs clang and libclang-rt-14-dev)" >&2
  exit 1
fi

common=(-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Sanitize -DESTIM_OCTAVE=OFF -DESTIM_BENCH=OFF -DESTIM_TESTS=ON)
asan_flags="-O1 -g -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=undefined -fsanitize=fuzzer-no-link"
tsan_flags="-O1 -g -fno-omit-frame-pointer -fsanitize=thread"

echo "fuzz: building the sanitizer configurations in $build and $tsan_build"
mkdir -p "$build" "$tsan_build"
cmake -S . -B "$build" "${common[@]}" -DESTIM_FUZZ=ON -DCMAKE_CXX_FLAGS="$asan_flags" >"$build/configure.log" 2>&1 ||
  { cat "$build/configure.log"; exit 1; }
cmake --build "$build" -j "$jobs" --target "${plugins[@]/#/fuzz_}" test_property test_threads test_batch \
  >"$build/build.log" 2>&1 || { tail -50 "$build/build.log"; exit 1; }
cmake -S . -B "$tsan_build" "${common[@]}" -DCMAKE_CXX_FLAGS="$tsan_flags" >"$tsan_build/configure.log" 2>&1 ||
  { cat "$tsan_build/configure.log"; exit 1; }
cmake --build "$tsan_build" -j "$jobs" --target test_threads >"$tsan_build/build.log" 2>&1 ||
  { tail -50 "$tsan_build/build.log"; exit 1; }

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1}

failed=0
run_test() {  # name command...
  local name=$1; shift
  if "$@" >"$build/$name.log" 2>&1; then
    echo "fuzz: $name passed ($(grep -E '^\[  PASSED  \]' "$build/$name.log" | head -1))"
  else
    echo "fuzz: $name FAILED"; tail -40 "$build/$name.log"; failed=1
  fi
}
run_test property_asan "$build/tests/property/test_property"
run_test threads_asan "$build/tests/threads/test_threads"
# The committed golden vectors were written by a GCC build: their replay here, built by clang,
# shows that no operation order is left to a compiler (the order of call arguments).
run_test traces_asan "$build/tests/batch/test_batch" --gtest_filter='TraceCheck.*'
run_test threads_tsan "$tsan_build/tests/threads/test_threads"

# Each fuzzer grows its own working corpus from the committed seeds; crashes land in artifacts/.
pids=()
for p in "${plugins[@]}"; do
  corpus="$build/corpus/$p"
  artifacts="$build/artifacts/$p/"
  mkdir -p "$corpus" "$artifacts"
  fork=()
  [ "$parallel" -gt 1 ] && fork=(-fork="$parallel")
  seeds="tests/fuzz/corpus/${p/_records/_run}"  # the many-record form grows from the batch entry's calls
  "$build/tests/fuzz/fuzz_$p" "$corpus" "$seeds" -max_total_time="$seconds" -timeout=25 \
    "${fork[@]}" -print_final_stats=1 -artifact_prefix="$artifacts" >"$build/fuzz_$p.log" 2>&1 &
  pids+=($!)
done
for i in "${!plugins[@]}"; do
  p=${plugins[$i]}
  if wait "${pids[$i]}"; then
    if [ "$parallel" -gt 1 ]; then  # fork mode: the parent's status lines count all jobs' runs
      status=$(grep -oE '^#[0-9]+: cov: [0-9]+' "$build/fuzz_$p.log" | tail -1 || true)
      runs=$(echo "$status" | grep -oE '^#[0-9]+' | tr -dc '0-9' || true)
      rate=$([ -n "$runs" ] && echo $((runs / seconds)) || true)
      cov=$(echo "$status" | grep -oE 'cov: [0-9]+' || true)
    else
      runs=$(grep -E '^stat::number_of_executed_units' "$build/fuzz_$p.log" | awk '{print $2}' || true)
      rate=$(grep -E '^stat::average_exec_per_sec' "$build/fuzz_$p.log" | awk '{print $2}' || true)
      cov=$(grep -E '^#[0-9]+.*(DONE|pulse|NEW|REDUCE)' "$build/fuzz_$p.log" | tail -1 | grep -oE 'cov: [0-9]+' || true)
    fi
    echo "fuzz: fuzz_$p passed: ${runs:-?} executions in ${seconds} s on $parallel job(s), ${rate:-?} exec/s, ${cov:-cov: ?}"
  else
    echo "fuzz: fuzz_$p FAILED (log $build/fuzz_$p.log, input in $build/artifacts/$p/)"
    grep -E 'ERROR|runtime error|SUMMARY|estim_.: |lns_op: |fuzz_trace_check' "$build/fuzz_$p.log" | head -20
    failed=1
  fi
done

if [ "$failed" -ne 0 ]; then
  echo "fuzz: FAILED"
  exit 1
fi
echo "fuzz: all sanitizer runs passed"
