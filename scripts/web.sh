#!/usr/bin/env bash
# Builds the show for the browser with emscripten: the WebAssembly build tree
# build-wasm/ (with the recorder the tests hold against the Linux build).
# Run scripts/deps-web.sh first on a fresh machine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
# Debian's emscripten runs node.js scripts that need Debian's node modules, wherever
# the node program came from.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

emcmake cmake -S "$root" -B "$root/build-wasm" -DCMAKE_BUILD_TYPE=Release -DVORLAK_WERROR=ON >/dev/null
cmake --build "$root/build-wasm" -j "$jobs"
