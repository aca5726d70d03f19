#!/usr/bin/env bash
# Installs the packages the build and the tests need, when any is missing.
# console-setup-linux gives the console font that the build embeds for 2D text; xdotool drives the real-window
# input test under Xvfb; patch applies the decoder's mends (engine/geometry/stb_image.patch) when the build is
# configured. Safe to run again; needs root (or sudo) only when something must be installed.
set -euo pipefail

pkgs=(cmake ninja-build pkg-config g++ libgtest-dev libgmock-dev libbenchmark-dev
      libsdl2-dev libglew-dev libstb-dev libvorbis-dev libogg-dev libopenal-dev libpng-dev zlib1g-dev
      libglu1-mesa-dev libegl-dev libgl1-mesa-dri libegl-mesa0 xvfb xauth
      console-setup-linux xdotool patch)

missing=()
for p in "${pkgs[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "setup: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
