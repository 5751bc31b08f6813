#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Lumeto need.
# Idempotent: when everything is present it prints nothing and changes nothing.
set -euo pipefail

packages=(
  # toolchain and test frameworks
  build-essential cmake ninja-build pkg-config clang clang-tidy libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libpixman-1-dev  # a reference for the blitter benchmarks only
  liblua5.4-dev    # a reference for the string-loop and interpreter benchmarks only
  # picture, sound and compression libraries (libvorbis-dev also brings
  # libvorbisfile and libvorbisenc, the tests' Ogg oracle and encoder)
  libpng-dev libjpeg62-turbo-dev zlib1g-dev libogg-dev libvorbis-dev
  # window, input and audio
  libsdl2-dev
  # fonts and text
  libfreetype-dev libfontconfig-dev fonts-ipafont-gothic fonts-ipafont-mincho
  # Korean texts in the in-window menus and dialogs, and the Korean faces
  # games name (Gulim, Dotum, Batang), drawn with Nanum
  fonts-nanum
  # movies
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
  # dialogs and menus drawn over the game picture
  libimgui-dev
  # a real X server for running the window by hand without a display, and
  # the X library the tests grab its screen with
  xvfb libx11-dev
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then sudo="sudo"; else
    echo "setup: these packages are missing and I am not root: ${missing[*]}" >&2
    exit 1
  fi
fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
