#!/usr/bin/env bash
# Cross-builds the static library and the unit tests for 64-bit Windows (MinGW-w64, static
# runtime) and runs them under Wine. Prints one summary line; exits nonzero on any failure.
# Usage: scripts/test_windows.sh [build-dir]     (default build-windows)
set -uo pipefail
cd "$(dirname "$0")/.."
src=$(pwd)
build=${1:-build-windows}
mkdir -p "$build" && build=$(cd "$build" && pwd)
log=$build/test_windows.log
: >"$log"

summary() { echo "windows (mingw-w64 under wine): $*"; }
fail() { summary "FAILED: $* (log: $log)"; exit 1; }

command -v x86_64-w64-mingw32-g++-posix >/dev/null || fail "x86_64-w64-mingw32-g++-posix not found (g++-mingw-w64-x86-64-posix)"
wine64=""
for w in "$(command -v wine64 || true)" /usr/lib/wine/wine64 /usr/lib/x86_64-linux-gnu/wine/wine64 /usr/lib64/wine/wine64; do
  if [ -n "$w" ] && [ -x "$w" ]; then wine64=$w; break; fi
done
[ -n "$wine64" ] || fail "wine64 loader not found (package wine64)"
wineserver=$(dirname "$wine64")/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver || true)

# Headless and private (tests/windows/wine_run.sh): no display, no debug output, the prefix
# build-windows/wineprefix.
prefix=$build/wineprefix
jobs=$(nproc)
t0=$(date +%s)

cmake -S "$src" -B "$build" \
  -DCMAKE_TOOLCHAIN_FILE="$src/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_PROJECT_TOP_LEVEL_INCLUDES="$src/tests/windows/cross_prelude.cmake" \
  -DESTIM_WINE64="$wine64" \
  -DCMAKE_BUILD_TYPE=Release -DESTIM_WERROR=ON \
  -DESTIM_OCTAVE=OFF -DESTIM_BENCH=OFF -DESTIM_MATLAB=OFF >>"$log" 2>&1 || fail "configure"
cmake --build "$build" -j "$jobs" >>"$log" 2>&1 || { tail -n 40 "$log"; fail "build"; }
t1=$(date +%s)

# Creates or updates the prefix once, before the tests start in parallel.
tests/windows/wine_run.sh "$wine64" "$prefix" wineboot --init >>"$log" 2>&1 </dev/null || fail "wine prefix setup"

# A program Wine fails to start (the lingering server going away as a test begins) ends with no
# output at all; such a test is run once more. A test that fails on its own fails twice.
ctest --test-dir "$build" --output-on-failure -j "$jobs" --repeat until-pass:2 >"$build/ctest.log" 2>&1
rc=$?
t2=$(date +%s)
cat "$build/ctest.log" >>"$log"
# The conversions against the native results, as one line beside the test count.
conversions=""
if [ -f "$build/lns_conversion_table.exe" ]; then
  conversions=$(tests/windows/wine_run.sh "$wine64" "$prefix" "$build/lns_conversion_table.exe" check \
    "$build/tests/windows/lns_conversion_reference.bin" </dev/null 2>&1 | tail -n 1 | tr -d '\r')
fi
[ -n "$wineserver" ] && WINEPREFIX=$prefix "$wineserver" -k >/dev/null 2>&1

result=$(grep -E 'tests passed, [0-9]+ tests? failed out of' "$build/ctest.log" | tail -n 1)
times="build $((t1 - t0)) s, tests $((t2 - t1)) s${conversions:+; conversions vs native: $conversions}"
if [ $rc -ne 0 ] || [ -z "$result" ]; then
  grep -E '^\s+[0-9]+ - |Failed|\*\*\*' "$build/ctest.log" | tail -n 40
  fail "${result:-ctest did not run} ($times)"
fi
summary "${result} ($times)"
