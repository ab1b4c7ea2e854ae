#!/usr/bin/env bash
# Runs a test with a folder that exists but cannot be written: an empty tmpfs mounted read-only on a fresh Unix
# folder, which Wine reaches through its Z: drive; the test finds the folder in ZEPHRA_READ_ONLY_FOLDER. Mounting
# needs root: without it the test is skipped (exit 77), and says so.
# usage: with_read_only_drive.sh COMMAND [ARGS...]
set -u
folder=$(mktemp -d)
if ! mount -t tmpfs -o ro,size=1m zephra-read-only "$folder" 2>/dev/null; then
    rmdir "$folder"
    echo "with_read_only_drive: cannot mount a tmpfs here (needs root): skipped" >&2
    exit 77
fi
cleanup() {
    umount "$folder" 2>/dev/null || umount -l "$folder"
    rmdir "$folder"
}
trap cleanup EXIT
ZEPHRA_READ_ONLY_FOLDER=$folder "$@"
