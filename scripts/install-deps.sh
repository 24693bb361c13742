#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the application and the tests need,
# skipping the ones already there.
set -euo pipefail

packages=(
    qt6-base-dev libqt6opengl6-dev qt6-charts-dev qt6-svg-dev libgl-dev libxcb1-dev
    cmake ninja-build g++
    xvfb xauth dbus xdotool trayer openbox x11-utils fonts-dejavu-core attr desktop-file-utils
    clang-format
)

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
