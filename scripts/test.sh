#!/usr/bin/env bash
# The project's test command: installs what the suite needs (Debian packages), builds with
# warnings as errors, and runs every test. Usage: scripts/test.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

packages=(cmake g++ make libgtest-dev libgmock-dev libbenchmark-dev libmpfr-dev octave octave-dev)
# The demo's test writes a PNG figure from octave-cli: a headless plotting back end and fonts.
packages+=(gnuplot-nox ghostscript fonts-dejavu-core fonts-freefont-otf fontconfig)
# The Windows cross build and its test runner (scripts/test_windows.sh).
packages+=(g++-mingw-w64-x86-64-posix wine64)
# The sanitizer runs: libFuzzer and the sanitizer runtimes of clang (scripts/fuzz.sh).
packages+=(clang libclang-rt-14-dev)
# The golden vectors read by a Verilog test bench (tests/octave/batch/test_trace_verilog.m).
packages+=(iverilog)
# Studies on several workers and on a cluster of servers (tests/octave/study): parcellfun,
# pserver and netcellfun.
packages+=(octave-parallel)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

jobs=$(nproc)
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DESTIM_WERROR=ON
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs" 2>&1 | tee "$build/ctest_native.log" && native_rc=0 || native_rc=$?

# Windows: the static library and the unit tests cross-built with MinGW-w64 and run under Wine.
scripts/test_windows.sh "${build}-windows" 2>&1 | tee "$build/test_windows_summary.log" && windows_rc=0 || windows_rc=$?
# Sanitizers: each plug-in fuzzed for 60 s, the property and thread tests under ASan/UBSan and TSan.
FUZZ_BUILD_DIR="${build}-fuzz" scripts/fuzz.sh 60 2>&1 | tee "$build/fuzz_summary.log" && fuzz_rc=0 || fuzz_rc=$?
native_result=$(grep -E 'tests passed|No tests were found' "$build/ctest_native.log" | tail -n 1)
echo
echo "native: ${native_result:-ctest did not report} $([ "$native_rc" -eq 0 ] && echo OK || echo FAILED)"
tail -n 1 "$build/test_windows_summary.log"
tail -n 1 "$build/fuzz_summary.log"
[ "$native_rc" -eq 0 ] && [ "$windows_rc" -eq 0 ] && [ "$fuzz_rc" -eq 0 ]
