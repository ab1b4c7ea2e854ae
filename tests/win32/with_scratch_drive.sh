#!/usr/bin/env bash
# Runs a Wine test with a scratch drive: a free drive letter of the test's Wine prefix mapped to a fresh Unix
# folder, both removed afterwards; the test finds the letter in ZEPHRA_SCRATCH_DRIVE ("Q:"). Tests that show
# that a drive root is left alone work there, so that a fault can reach nothing but that folder.
# usage: with_scratch_drive.sh WINE-RUN PROGRAM.exe [ARGS...]
set -u
wine_run=$1
program=$2
# The shared prefix is made by the first program that runs in it: listing the tests makes it.
"$wine_run" "$program" --gtest_list_tests >/dev/null 2>&1
prefix=${ZEPHRA_WINEPREFIX:-$(cd "$(dirname "$program")" && pwd)/../wine/prefix}
scratch=$(mktemp -d)
letter=
cleanup() {
    [ -n "$letter" ] && rm -f "$prefix/dosdevices/$letter:"
    rm -rf "$scratch"
}
trap cleanup EXIT
for l in q r s t u v w x y; do
    # -T: an existing drive (a link to a folder) makes this fail instead of linking inside that folder.
    if ln -sT "$scratch" "$prefix/dosdevices/$l:" 2>/dev/null; then
        letter=$l
        break
    fi
done
[ -n "$letter" ] || { echo "with_scratch_drive: no free drive letter" >&2; exit 1; }
ZEPHRA_SCRATCH_DRIVE=$letter: "$@"
