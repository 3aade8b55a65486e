#!/usr/bin/env bash
# Installs what the browser build and its tests need, if missing: emscripten (with
# the node.js modules its linker runs) and Debian's chromium, driven headless through
# its DevTools protocol by python3 and python3-websocket.
set -euo pipefail

packages=(emscripten node-acorn nodejs chromium python3 python3-websocket)

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null || true)
    grep -qx "install ok installed" <<<"$status" || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}" >&2
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
