#!/usr/bin/env bash
# Writes the zip_fuzz seed corpus (corpus/zip_fuzz/): tiny archives of the kinds the reader meets, made by
# Info-ZIP zip and 7-Zip under the default package password. Run again only to change the seeds.
set -euo pipefail
out=$(cd "$(dirname "$0")" && pwd)/corpus/zip_fuzz
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir -p d/sub
printf 'aaaaaaaaaabbbbbbbbbbaaaaaaaaaa\n' >d/sub/a.txt
printf 'x' >d/b.bin
: >d/empty
rm -rf "$out" && mkdir -p "$out"
(cd d && zip -qr -P quillbrook "$out/deflated.zip" .)
(cd d && zip -qr0 -P quillbrook "$out/stored.zip" .)
(cd d && zip -qr "$out/clear.zip" .)
(cd d && 7z a -tzip -mem=ZipCrypto -pquillbrook "$out/seven.zip" . >/dev/null)
zip -q -fz- -P quillbrook - - <d/sub/a.txt >"$out/streamed.zip"
