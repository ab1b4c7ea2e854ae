#!/usr/bin/env bash
# The publisher's release in one step: the media folder that ships, with the game's identity and its own password.
#   tools/make-release.sh --strings FILE --files DIR -o MEDIA [--icon GAME.ico] [--company TEXT] [--product TEXT]
#       [--description TEXT] [--version N.N.N.N] [--name TEXT] [--movie FILE] [--build DIR] [--zpack ZPACK]
#       (--cert CERT.pem --key KEY.pem | --pfx CERT.pfx | --throwaway DIR) [--cafile CA.pem] [--timestamp URL]
#       [--archive-password-file FILE] [--signing-password-file FILE] [--font-field auto]
# MEDIA gets game.pkg (zpack build, with the release's archive password), setup.exe and zephra.exe (built in a
# build tree of their own, DIR, default build/release, with the game's icon, version information and that
# password, so the host reads the package; zephra.exe stamped for its self-check as the build does), both signed
# by tools/sign-release.sh (the signature's description, --name, is what the administrator prompt shows), and
# zephra.movie (--movie, default the shipped one).
# The version information comes from the package's strings unless given: --company from 111 IDS_PUBLISHER,
# --product from 107 IDS_SHORTCUT_NAME, --description from 102 IDS_WINDOW_TITLE, --version from 110
# IDS_DISPLAY_VERSION (one to four numbers); --name from the first of description and product in ASCII, as the
# signature holds it in no other characters. The archive password is read from --archive-password-file (its first
# line) or the environment variable ZEPHRA_RELEASE_PASSWORD; without one the release keeps the build's default,
# which every such release shares, and a warning says so. The password of a .pfx or of an encrypted key comes from
# --signing-password-file or ZEPHRA_SIGNING_PASSWORD. --zpack: the native zpack (default build/native/bin/zpack).
# --font-field auto: zpack finds the game's font field by its marker (README 'Font field').
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

usage() {
    sed -n '3,6p' "$0" | sed 's/^# //' >&2
    exit 2
}
fail() {
    echo "make-release: $*" >&2
    exit 1
}

strings='' files='' media='' icon='' company='' product='' description='' version='' name='' movie=''
build=$root/build/release zpack=$root/build/native/bin/zpack password_file='' sign=() pack=()
while [ $# -gt 0 ]; do
    [ $# -ge 2 ] || usage
    case $1 in
    --strings) strings=$2 ;;
    --files) files=$2 ;;
    -o) media=$2 ;;
    --icon) icon=$2 ;;
    --company) company=$2 ;;
    --product) product=$2 ;;
    --description) description=$2 ;;
    --version) version=$2 ;;
    --name) name=$2 ;;
    --movie) movie=$2 ;;
    --build) build=$2 ;;
    --zpack) zpack=$2 ;;
    --archive-password-file) password_file=$2 ;;
    --font-field) pack+=(--font-field "$2") ;;
    --signing-password-file) sign+=(--password-file "$2") ;;
    --cert | --key | --pfx | --throwaway | --cafile | --timestamp) sign+=("$1" "$2") ;;
    *) usage ;;
    esac
    shift 2
done
[ -n "$strings" ] && [ -n "$files" ] && [ -n "$media" ] && [ ${#sign[@]} -gt 0 ] || usage
if [ -n "$icon" ]; then
    [ "$(head -c 4 "$icon" 2>/dev/null | od -An -tx1 | tr -d ' \n')" = 00000100 ] || fail "$icon is no icon file (.ico)"
fi
case " ${sign[*]} " in
*" --pfx "*)
    [ -n "${ZEPHRA_SIGNING_PASSWORD+set}" ] || [[ " ${sign[*]} " == *" --password-file "* ]] ||
        fail "the .pfx needs its password: --signing-password-file FILE or ZEPHRA_SIGNING_PASSWORD"
    ;;
esac
[ -x "$zpack" ] || fail "no zpack at $zpack (./dev build makes it, or give --zpack)"

# The release's archive password; the build's default is the one in CMakeLists.txt.
default_password=$(sed -n 's/^set(ZEPHRA_ARCHIVE_PASSWORD "\(.*\)" CACHE .*/\1/p' "$root/CMakeLists.txt")
if [ -n "$password_file" ]; then
    [ -r "$password_file" ] || fail "cannot read the password file $password_file"
    password=$(head -n 1 "$password_file" | tr -d '\r')
elif [ -n "${ZEPHRA_RELEASE_PASSWORD+set}" ]; then
    password=$ZEPHRA_RELEASE_PASSWORD
else
    password=$default_password
fi
[ -n "$password" ] || fail "the archive password is empty"
if [ "$password" = "$default_password" ]; then
    echo "make-release: warning: the release keeps the default archive password, which every release made" \
        "without its own shares; give it one with --archive-password-file FILE or ZEPHRA_RELEASE_PASSWORD" >&2
fi

mkdir -p "$media"
"$zpack" build --strings "$strings" --files "$files" -o "$media/game.pkg" --password "$password" "${pack[@]}" >&2 ||
    fail "zpack could not build the package"

# What the version information says: the command line's, else the package's strings.
package_strings=$("$zpack" strings "$media/game.pkg")
from_package() { # number
    sed -n "s/^$1 [A-Z_]* = //p" <<<"$package_strings"
}
[ -n "$company" ] || company=$(from_package 111)
[ -n "$product" ] || product=$(from_package 107)
[ -n "$description" ] || description=$(from_package 102)
[ -n "$version" ] || version=$(from_package 110)
# osslsigncode writes the signature's description as ASCII text, which the administrator prompt would show
# garbled where it holds any other character: the default is the first of these texts that is ASCII.
ascii() { LC_ALL=C grep -q '^[ -~]*$' <<<"$1"; }
if [ -z "$name" ]; then
    for text in "$description" "$product"; do
        if [ -z "$name" ] && ascii "$text"; then name=$text; fi
    done
fi
[ -n "$name" ] || fail "give --name, the signature's description, in ASCII (the description and product are not)"
ascii "$name" || fail "--name holds characters other than ASCII, which the administrator prompt would garble: $name"
for field in company product description version name; do
    value=${!field}
    [ -n "$value" ] || fail "no $field: give --$field (the package's strings have none)"
    case $value in
    *'"'* | *'\'*) fail "--$field holds a quote or a backslash, which version information cannot: $value" ;;
    esac
done
[[ $version =~ ^[0-9]{1,5}(\.[0-9]{1,5}){0,3}$ ]] ||
    fail "the version $version is not one to four numbers (N.N.N.N): give --version"

# setup.exe and zephra.exe with that identity and password, in a build tree of their own.
log=$build.log
mkdir -p "$(dirname "$build")"
if ! {
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-i686.cmake" -DZEPHRA_ZPACK= \
        -DZEPHRA_ARCHIVE_PASSWORD="$password" -DZEPHRA_RELEASE_COMPANY="$company" \
        -DZEPHRA_RELEASE_PRODUCT="$product" -DZEPHRA_RELEASE_DESCRIPTION="$description" \
        -DZEPHRA_RELEASE_VERSION="$version" -DZEPHRA_RELEASE_ICON="${icon:+$(realpath "$icon")}" &&
        cmake --build "$build" --target zephra setup
} >"$log" 2>&1; then
    tail -n 20 "$log" >&2
    fail "the programs did not build (the whole output: $log)"
fi

"$root/tools/sign-release.sh" "${sign[@]}" --name "$name" "$build/bin/setup.exe" "$media/setup.exe" \
    "$build/bin/zephra.exe" "$media/zephra.exe"
cp "${movie:-$root/movie/zephra.movie}" "$media/zephra.movie"
echo "release: $media (setup.exe, zephra.exe, zephra.movie, game.pkg): $product $version by $company"
