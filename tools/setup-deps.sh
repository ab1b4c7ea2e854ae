#!/usr/bin/env bash
# Installs what the two builds, the tests and the benchmarks need, from Debian's packages.
# Idempotent: when every package is already there it only checks and returns.
set -euo pipefail

packages=(
    # native build, tests, fuzzing
    cmake ninja-build g++ clang libclang-rt-14-dev zlib1g-dev googletest libgtest-dev
    # zpack's command line (header-only, used by both builds)
    libcli11-dev
    # the second, independent ZIP reader of the differential fuzz target
    libarchive-dev pkg-config
    # win32 build
    g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686 mingw-w64-i686-dev libz-mingw-w64-dev
    # signing a release, and the tests of the signed program
    osslsigncode openssl
    # running and seeing the program
    wine wine32:i386 xvfb xauth x11-apps imagemagick fonts-wqy-microhei
    # peers that the tests and benchmarks compare against, and measuring tools
    zip unzip p7zip-full libarchive-tools time
    # the installation benchmark's peer: an NSIS installer of the same tree
    nsis
    # more ZIP writers whose archives the interoperability tests and the fuzz seeds read: advzip (zopfli streams)
    advancecomp python3
    # the locales under which Wine tests run with code pages 936, 950 and 1252
    locales
    # the gates of the test command: the tree's format and the scripts' warnings
    clang-format shellcheck
)

# Wine takes its code page from LC_ALL, but reads and writes non-ASCII file names only when the C library
# knows that locale too.
ensure_locales() {
    local sudo=
    [ "$(id -u)" -ne 0 ] && sudo=sudo
    for l in zh_CN zh_TW en_US; do
        locale -a 2>/dev/null | grep -qix "$l.utf8" || $sudo localedef -i "$l" -f UTF-8 "$l.UTF-8"
    done
}

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -eq 0 ]; then
    ensure_locales
    exit 0
fi

SUDO=
[ "$(id -u)" -ne 0 ] && SUDO=sudo
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
fi
echo "setup: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
ensure_locales
