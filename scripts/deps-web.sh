#!/usr/bin/env bash
# Installs what the browser build and its tests need, if missing: emscripten (with
# the node.js modules its linker runs) and Debian's chromium, driven headless through
# its DevTools protocol by python3 and python3-websocket.
set -euo pipefail

packages=(emscripten node-acorn nodejs chromium python3 python3-websocket)

source "$(dirname "$0")/install-missing.sh"
install_missing "${packages[@]}"
