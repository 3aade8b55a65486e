#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors, and runs the
# whole test suite: unit, scene, whole-show and end-to-end tests, then a short run
# of every fuzz target.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
"$root/scripts/deps.sh"

cmake -S "$root" -B "$root/build-test" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLAK_WERROR=ON >/dev/null
cmake --build "$root/build-test" -j "$jobs"
ctest --test-dir "$root/build-test" --output-on-failure -j "$jobs" --timeout 900

if [[ -d "$root/fuzz" ]] && compgen -G "$root/fuzz/*/CMakeLists.txt" >/dev/null; then
    CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DVORLAK_FUZZ=ON -DVORLAK_TESTS=OFF -DVORLAK_BENCH=OFF >/dev/null
    cmake --build "$root/build-fuzz" -j "$jobs"
    "$root/fuzz/run.sh" "$root/build-fuzz" "${VORLAK_FUZZ_SECONDS:-20}"
fi
echo "all tests passed"
