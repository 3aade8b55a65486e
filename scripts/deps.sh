#!/usr/bin/env bash
# Installs the Debian packages the build, the show and the tests need, if missing.
# Quick when everything is there. Uses sudo when not run as root.
set -euo pipefail

packages=(
    build-essential cmake pkg-config git clang
    libsdl2-dev libgl-dev libglu1-mesa-dev libegl-dev libgl1-mesa-dri libegl-mesa0
    libmpg123-dev libmp3lame-dev libglib2.0-dev libstb-dev libpng-dev zlib1g-dev fonts-dejavu-core
    googletest libgtest-dev libgmock-dev libbenchmark-dev libassimp-dev
    xvfb xauth xdotool x11-utils ffmpeg
)

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}" >&2
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
