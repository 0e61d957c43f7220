#!/usr/bin/env bash
# Installs the Debian packages SorvIDE needs to build, run and test, when any is missing.
set -euo pipefail

packages=(
    g++ cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqscintilla2-qt6-dev libqcustomplot-dev
    libgl-dev clang libclang-rt-14-dev clang-format clang-tidy-14
    xvfb xauth xdotool xclip openbox x11-utils imagemagick fonts-dejavu-core
    xdg-utils alsa-utils python3-matplotlib ecl
    dpkg-dev desktop-file-utils appstream file
    libsndfile1-dev libsamplerate0-dev portaudio19-dev libasound2-plugins
    pulseaudio pulseaudio-utils csound
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
