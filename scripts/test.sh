#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors (the Release
# build with its Debian package, the 32-bit Windows build with its archive, the test
# build, the browser build, the sanitizer build and the fuzz targets) and runs the
# whole test suite: unit, scene, whole-show, end-to-end and package tests on Linux,
# renders on a one-node Slurm cluster started for them (as root; skipped otherwise),
# the browser build against the Linux one, the Windows build under Wine, then the suite
# again under the sanitizers and a short run of every fuzz target. Every stage runs even
# when an earlier one failed (a stage that needs what a failed one makes says so); the
# summary at the end names each stage's result, and the script fails when any stage did.
# VORLAK_SKIP_WINDOWS=1 leaves the Windows part out.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

results=()
failures=0

# Runs one stage in a subshell that stops at its first failing command.
stage() {
    local name=$1
    shift
    echo "=== $name" >&2
    # Not inside an if: there bash would ignore set -e in the subshell.
    (set -e; "$@")
    if [[ $? -eq 0 ]]; then
        results+=("passed   $name")
    else
        results+=("FAILED   $name")
        failures=$((failures + 1))
        echo "=== $name: FAILED" >&2
    fi
}

not_run() {
    results+=("not run  $1 ($2)")
    failures=$((failures + 1))
}

configure() {
    local build=$1
    shift
    cmake -S "$root" -B "$root/$build" -DVORLAK_WERROR=ON "$@" >/dev/null
}

release_build() {
    rm -f "$root"/build-release/packages/*.deb
    configure build-release -DCMAKE_BUILD_TYPE=Release -DVORLAK_TESTS=OFF -DVORLAK_BENCH=OFF
    cmake --build "$root/build-release" -j "$jobs"
    cmake --build "$root/build-release" --target package
}

windows_build() {
    "$root/scripts/deps-windows.sh"
    rm -f "$root"/build-windows/packages/*.zip
    configure build-windows --toolchain "$root/cmake/mingw-i686.cmake" -DCMAKE_BUILD_TYPE=Release \
        -DVORLAK_DEFAULT_SET_DIR="$root/build-release/show"
    cmake --build "$root/build-windows" -j "$jobs"
    cmake --build "$root/build-windows" --target package
}

# The browser build: the show compiled to WebAssembly (build-wasm/) and its page
# (build-web/) and its zip, held against the Linux build and played in chromium and
# firefox-esr by the test suite.
web_build() {
    "$root/scripts/deps-web.sh"
    VORLAK_DEFAULT_SET_DIR="$root/build-release/show" "$root/scripts/web.sh"
}

test_build() {
    configure build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLAK_WINDOWS_EXE="$windows_exe" \
        -DVORLAK_WINDOWS_ZIP="$windows_zip" -DVORLAK_DEB_PACKAGE="$deb" -DVORLAK_WEB_BUILD_DIR="$web_dir" \
        -DVORLAK_WEB_PAGE_DIR="$web_page"
    cmake --build "$root/build-test" -j "$jobs"
}

# The Wine tests last, with nothing else running beside them: their music is played and
# recorded in real time.
test_run() {
    local status=0
    ctest --test-dir "$root/build-test" --output-on-failure -j "$jobs" --timeout 900 -LE wine || status=1
    ctest --test-dir "$root/build-test" --output-on-failure --timeout 900 -L wine || status=1
    return $status
}

# The same suite once more under AddressSanitizer and UndefinedBehaviorSanitizer (the
# long whole-show runs, the Windows build and the packages aside).
asan_build() {
    configure build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLAK_SANITIZE=ON -DVORLAK_BENCH=OFF
    cmake --build "$root/build-asan" -j "$jobs"
}

# Mesa keeps memory to the end of the process by design, so leak reports are off.
asan_run() {
    ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        ctest --test-dir "$root/build-asan" --output-on-failure -j "$jobs" --timeout 900 -LE "long|wine|package"
}

fuzz_build() {
    CC=clang CXX=clang++ configure build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLAK_FUZZ=ON \
        -DVORLAK_TESTS=OFF -DVORLAK_BENCH=OFF
    cmake --build "$root/build-fuzz" -j "$jobs"
}

fuzz_run() {
    "$root/fuzz/run.sh" "$root/build-fuzz" "${VORLAK_FUZZ_SECONDS:-20}"
}

"$root/scripts/deps.sh" || { echo "installing the dependencies failed" >&2; exit 1; }

stage "Release build and Debian package" release_build
deb=$(compgen -G "$root/build-release/packages/*.deb" | head -n 1 || true)

windows_exe=""
windows_zip=""
if [[ -n "${VORLAK_SKIP_WINDOWS:-}" ]]; then
    results+=("skipped  Windows build and archive (VORLAK_SKIP_WINDOWS)")
else
    stage "Windows build and archive" windows_build
    zip=$(compgen -G "$root/build-windows/packages/*-win32.zip" | head -n 1 || true)
    if [[ -n "$zip" ]]; then
        windows_exe="$root/build-windows/shell/vorlak.exe"
        windows_zip="$zip"
    fi
fi

web_dir=""
web_page=""
stage "browser build" web_build
if [[ "${results[-1]}" == passed* ]]; then
    web_dir="$root/build-wasm"
    web_page="$root/build-web"
fi

stage "test build" test_build
if [[ "${results[-1]}" == passed* ]]; then stage "test suite" test_run; else not_run "test suite" "no test build"; fi

stage "sanitizer build" asan_build
if [[ "${results[-1]}" == passed* ]]; then stage "sanitizer suite" asan_run; else not_run "sanitizer suite" "no sanitizer build"; fi

if [[ -d "$root/fuzz" ]] && compgen -G "$root/fuzz/*/CMakeLists.txt" >/dev/null; then
    stage "fuzz build" fuzz_build
    if [[ "${results[-1]}" == passed* ]]; then stage "fuzzing" fuzz_run; else not_run "fuzzing" "no fuzz build"; fi
fi

echo
echo "Stages:"
printf '  %s\n' "${results[@]}"
if [[ $failures -gt 0 ]]; then
    echo "$failures stage(s) failed"
    exit 1
fi
echo "all tests passed"
