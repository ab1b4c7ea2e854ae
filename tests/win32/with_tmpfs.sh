#!/usr/bin/env bash
# Runs a test with a tmpfs mounted on a fresh Unix folder, which Wine reaches through its Z: drive: a small drive
# (OPTIONS size=4m) or a folder that exists but cannot be written (ro,size=1m). The test finds the folder in the
# environment variable VARIABLE. Mounting needs root: without it the test is skipped (exit 77), and says so.
# usage: with_tmpfs.sh OPTIONS VARIABLE COMMAND [ARGS...]
set -u
options=$1 variable=$2
shift 2
folder=$(mktemp -d)
if ! mount -t tmpfs -o "$options" zephra-test "$folder" 2>/dev/null; then
    rmdir "$folder"
    echo "with_tmpfs: cannot mount a tmpfs here (needs root): skipped" >&2
    exit 77
fi
cleanup() {
    umount "$folder" 2>/dev/null || umount -l "$folder"
    rmdir "$folder"
}
trap cleanup EXIT
env "$variable=$folder" "$@"
