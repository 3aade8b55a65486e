#!/usr/bin/env bash
# Records the whole show's GL fingerprint anew at both rates into tests/fingerprint/,
# from the default assets built in this tree. Run it after a deliberate change of what
# the show draws, and commit the files with the change, saying why.
# Usage: scripts/fingerprint.sh [BUILD-DIR]   (default: build-test)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-test}
if [[ ! -f "$build/CMakeCache.txt" ]]; then
    "$root/scripts/deps.sh"
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target vorlak-fingerprint default_assets
for rate in 25 60000/1001; do
    name=${rate//\//-}
    "$build/tests/fingerprint/vorlak-fingerprint" record "$build/show" "$rate" \
        "$root/tests/fingerprint/show-$name.frames" "$root/tests/fingerprint/show-$name.calls"
done
