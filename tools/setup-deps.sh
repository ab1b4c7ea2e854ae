#!/usr/bin/env bash
# Installs what the two builds, the tests and the benchmarks need, from Debian's packages.
# Idempotent: when every package is already there it only checks and returns.
set -euo pipefail

packages=(
    # native build, tests, fuzzing
    cmake ninja-build g++ clang libclang-rt-14-dev zlib1g-dev googletest libgtest-dev
    # win32 build
    g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686 mingw-w64-i686-dev libz-mingw-w64-dev
    # running and seeing the program
    wine wine32:i386 xvfb xauth x11-apps imagemagick fonts-wqy-microhei
    # peers that the tests and benchmarks compare against, and measuring tools
    zip unzip p7zip-full libarchive-tools time
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=
[ "$(id -u)" -ne 0 ] && SUDO=sudo
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
fi
echo "setup: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
