#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors (the Linux
# build and the 32-bit Windows build), and runs the whole test suite: unit, scene,
# whole-show and end-to-end tests on Linux, the Windows build under Wine, then a
# short run of every fuzz target; the suite runs again under the sanitizers.
# VORLAK_SKIP_WINDOWS=1 leaves the Windows part out.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
"$root/scripts/deps.sh"

windows_exe=""
if [[ -z "${VORLAK_SKIP_WINDOWS:-}" ]]; then
    "$root/scripts/deps-windows.sh"
    cmake -S "$root" -B "$root/build-windows" --toolchain "$root/cmake/mingw-i686.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DVORLAK_WERROR=ON >/dev/null
    cmake --build "$root/build-windows" -j "$jobs"
    windows_exe="$root/build-windows/shell/vorlak.exe"
fi

cmake -S "$root" -B "$root/build-test" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLAK_WERROR=ON \
    -DVORLAK_WINDOWS_EXE="$windows_exe" >/dev/null
cmake --build "$root/build-test" -j "$jobs"
ctest --test-dir "$root/build-test" --output-on-failure -j "$jobs" --timeout 900

# The same suite once more under AddressSanitizer and UndefinedBehaviorSanitizer (the
# long whole-show runs and the Windows build aside). Mesa keeps memory to the end of
# the process by design, so leak reports are off.
cmake -S "$root" -B "$root/build-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLAK_WERROR=ON \
    -DVORLAK_SANITIZE=ON -DVORLAK_BENCH=OFF >/dev/null
cmake --build "$root/build-asan" -j "$jobs"
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$root/build-asan" --output-on-failure -j "$jobs" --timeout 900 -LE "long|wine"

if [[ -d "$root/fuzz" ]] && compgen -G "$root/fuzz/*/CMakeLists.txt" >/dev/null; then
    CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DVORLAK_FUZZ=ON -DVORLAK_TESTS=OFF -DVORLAK_BENCH=OFF >/dev/null
    cmake --build "$root/build-fuzz" -j "$jobs"
    "$root/fuzz/run.sh" "$root/build-fuzz" "${VORLAK_FUZZ_SECONDS:-20}"
fi
echo "all tests passed"
