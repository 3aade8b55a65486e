#!/usr/bin/env bash
# Installs what the Windows build and its tests under Wine need, if missing: the
# mingw-w64 cross compiler, 32-bit Wine with the i386 Mesa GL and X libraries it
# loads, PulseAudio (a null sink stands in for a sound card), Xvfb and xdotool, and
# python3, with which the tests compare what was played and shot.
set -euo pipefail

packages=(
    g++-mingw-w64-i686
    wine wine32:i386
    libgl1:i386 libgl1-mesa-dri:i386 libglx-mesa0:i386 libglu1-mesa:i386
    libx11-6:i386 libxext6:i386 libxrandr2:i386 libxrender1:i386 libxi6:i386
    libxcursor1:i386 libxinerama1:i386 libfreetype6:i386 libpulse0:i386
    pulseaudio pulseaudio-utils xvfb xauth xdotool x11-utils ffmpeg python3
)

sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${sudo[@]}" dpkg --add-architecture i386
fi

source "$(dirname "$0")/install-missing.sh"
install_missing "${packages[@]}"
