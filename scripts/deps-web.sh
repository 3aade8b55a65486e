#!/usr/bin/env bash
# Installs what the browser build and its tests need, if missing: emscripten (with
# the node.js modules its linker runs), Debian's chromium (driven headless through its
# DevTools protocol) and firefox-esr (driven through WebDriver BiDi under Xvfb), both
# by python3 and python3-websocket, and PulseAudio for the runs with a sound server.
set -euo pipefail

packages=(emscripten node-acorn nodejs chromium firefox-esr xvfb xauth pulseaudio pulseaudio-utils python3
    python3-websocket)

source "$(dirname "$0")/install-missing.sh"
install_missing "${packages[@]}"
