#!/usr/bin/env bash
# Installs what is missing, builds the show and its default assets, and plays it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DVORLAK_TESTS=OFF -DVORLAK_BENCH=OFF >/dev/null
cmake --build "$root/build" -j "$(nproc)"
cd "$root/build/show"
exec "$root/build/shell/vorlak"
