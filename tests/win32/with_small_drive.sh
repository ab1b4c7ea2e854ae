#!/usr/bin/env bash
# Runs a test with a small drive: a 4 MB tmpfs mounted on a fresh Unix folder, which Wine reaches through its
# Z: drive; the test finds the folder in ZEPHRA_SMALL_DRIVE. Mounting needs root: without it the test is
# skipped (exit 77), and says so.
# usage: with_small_drive.sh COMMAND [ARGS...]
set -u
folder=$(mktemp -d)
if ! mount -t tmpfs -o size=4m zephra-small "$folder" 2>/dev/null; then
    rmdir "$folder"
    echo "with_small_drive: cannot mount a tmpfs here (needs root): skipped" >&2
    exit 77
fi
cleanup() {
    umount "$folder" 2>/dev/null || umount -l "$folder"
    rmdir "$folder"
}
trap cleanup EXIT
ZEPHRA_SMALL_DRIVE=$folder "$@"
