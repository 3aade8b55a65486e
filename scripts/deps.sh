#!/usr/bin/env bash
# Installs the Debian packages the build, the show, the tests, the packages and the
# benchmarks need, if missing. Slurm and munge run the one-node cluster of the render
# farm tests.
# Quick when everything is there. Uses sudo when not run as root.
set -euo pipefail

packages=(
    build-essential cmake pkg-config git clang
    libsdl2-dev libgl-dev libglu1-mesa-dev libegl-dev libgles-dev libgl1-mesa-dri libegl-mesa0
    libmpg123-dev libpulse-dev libmp3lame-dev libglib2.0-dev libstb-dev libpng-dev zlib1g-dev libzstd-dev fonts-dejavu-core
    googletest libgtest-dev libgmock-dev libbenchmark-dev libassimp-dev
    xvfb xauth xdotool x11-utils ffmpeg
    nlohmann-json3-dev dpkg-dev lintian file man-db python3 python3-numpy pulseaudio pulseaudio-utils
    slurm-wlm munge
)

source "$(dirname "$0")/install-missing.sh"
install_missing "${packages[@]}"
