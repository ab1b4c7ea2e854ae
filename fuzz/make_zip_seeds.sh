#!/usr/bin/env bash
# Writes seed archives for the ZIP fuzz targets, made by every ZIP writer that Debian offers and by our own
# packer, each from the same tiny tree, encrypted under the package password where the writer can.
# Usage: make_zip_seeds.sh OUT_DIR PASSWORD [ZPACK]
# A writer that is missing is skipped with a note; the seeds stay small (a few KB each).
set -euo pipefail
out=$1
password=$2
zpack=${3:-}
[ -z "$zpack" ] || zpack=$(cd "$(dirname "$zpack")" && pwd)/$(basename "$zpack")
mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# A small tree: a highly compressible run (whose Deflate stream ends in held bits), text, a few random bytes,
# an empty file, nested folders and a name with a space.
mkdir -p src/sub/deeper "src/with space"
head -c 380 /dev/zero | tr '\0' a >src/run.txt
seq 1 300 >src/sub/deeper/seq.txt
head -c 200 /dev/urandom >src/sub/rand.bin
echo hello >src/a.txt
: >src/empty.dat
echo spaced >"src/with space/f.txt"
# Names beyond ASCII, in UTF-8: Traditional-only, Simplified-only and a Big5 second byte 0x5C (功). Writers that
# flag such names as UTF-8 (general-purpose bit 11) or add a Unicode Path field let the names be compared too.
mkdir -p "uni/資料" "uni/功能"
echo map >"uni/資料/地圖.bin"
echo men >"uni/们.txt"
echo gong >"uni/功能/說明.txt"

have() {
    command -v "$1" >/dev/null 2>&1 || {
        echo "make_zip_seeds: $1 not found, its seeds are skipped" >&2
        return 1
    }
}

if have zip; then
    for level in 0 1 2 3 4 5 6 7 8 9; do
        (cd src && zip -qr "-$level" -P "$password" "$out/infozip-$level-crypt.zip" .)
        (cd src && zip -qr "-$level" "$out/infozip-$level.zip" .)
    done
    (cd src && zip -qr -fd -P "$password" "$out/infozip-fd-crypt.zip" .)
    (cd src && zip -qr -fd -0 "$out/infozip-fd-stored.zip" .)
    (cd src && zip -qrD "$out/infozip-nodirs.zip" .)
    # Streamed from a pipe: data descriptors, no Zip64 (-fz-), and once with Zip64 records.
    zip -q -fz- -P "$password" - - <src/sub/deeper/seq.txt >"$out/infozip-pipe-crypt.zip"
    zip -q -fz- - - <src/run.txt >"$out/infozip-pipe.zip"
    zip -q - - <src/a.txt >"$out/infozip-pipe-zip64.zip"
    (cd uni && LC_ALL=C.UTF-8 zip -qr "$out/infozip-utf8.zip" .)
    # Zip64 forced on small files: its end record, locator and fields.
    (cd src && zip -qr -fz "$out/infozip-zip64.zip" .)
    (cd src && zip -qr -fz -P "$password" "$out/infozip-zip64-crypt.zip" .)
fi

if have 7z; then
    for level in 0 1 3 5 7 9; do
        (cd src && 7z a -tzip "-mx=$level" -mem=ZipCrypto "-p$password" "$out/7z-$level-crypt.zip" . >/dev/null)
        (cd src && 7z a -tzip "-mx=$level" "$out/7z-$level.zip" . >/dev/null)
    done
    (cd src && 7z a -tzip -mem=AES256 "-p$password" "$out/7z-aes.zip" . >/dev/null)  # refused: not ZipCrypto
    (cd src && 7z a -tzip -mm=BZip2 "$out/7z-bzip2.zip" . >/dev/null)                 # refused: method 12
fi

if have bsdtar; then
    (cd src && bsdtar -cf "$out/bsdtar-deflate.zip" --format zip .)
    (cd src && bsdtar -cf "$out/bsdtar-store.zip" --format zip --options zip:compression=store .)
    (cd src && bsdtar -cf "$out/bsdtar-crypt.zip" --format zip --options zip:encryption=zipcrypt \
        --passphrase "$password" .)
    (cd src && bsdtar -cf - --format zip . >"$out/bsdtar-stream.zip")
    (cd src && bsdtar -cf "$out/bsdtar-zip64.zip" --format zip --options zip:zip64 .)
    (cd src && bsdtar -cf "$out/bsdtar-zip64-crypt.zip" --format zip --options zip:zip64,zip:encryption=zipcrypt \
        --passphrase "$password" .)
fi

if have python3; then
    python3 - "$out" <<'EOF'
import io, os, sys, zipfile
out = sys.argv[1]
files = []
for root, _, names in os.walk("src"):
    for n in sorted(names):
        files.append(os.path.join(root, n))
for name, method in (("python-stored.zip", zipfile.ZIP_STORED), ("python-deflated.zip", zipfile.ZIP_DEFLATED)):
    with zipfile.ZipFile(os.path.join(out, name), "w", method) as z:
        for f in files:
            z.write(f, os.path.relpath(f, "src"))

class Unseekable(io.RawIOBase):
    """A pipe: zipfile then writes data descriptors behind the data."""
    def __init__(self, f): self.f = f
    def writable(self): return True
    def write(self, b): return self.f.write(b)

# zipfile flags every name beyond ASCII as UTF-8.
with zipfile.ZipFile(os.path.join(out, "python-utf8.zip"), "w", zipfile.ZIP_DEFLATED) as z:
    for root, _, names in os.walk("uni"):
        for n in sorted(names):
            z.write(os.path.join(root, n), os.path.relpath(os.path.join(root, n), "uni"))

with open(os.path.join(out, "python-streamed.zip"), "wb") as raw:
    with zipfile.ZipFile(Unseekable(raw), "w", zipfile.ZIP_DEFLATED) as z:
        for f in files:
            with open(f, "rb") as src, z.open(os.path.relpath(f, "src"), "w") as dst:
                dst.write(src.read())

# Zip64 fields forced on small files, to a file and to a pipe.
for name, sink in (("python-zip64.zip", lambda raw: raw), ("python-zip64-streamed.zip", Unseekable)):
    with open(os.path.join(out, name), "wb") as raw:
        with zipfile.ZipFile(sink(raw), "w", zipfile.ZIP_DEFLATED) as z:
            for f in files:
                with open(f, "rb") as src, z.open(os.path.relpath(f, "src"), "w", force_zip64=True) as dst:
                    dst.write(src.read())
EOF
fi

if have advzip; then
    (cd src && advzip -a -4 "$out/advzip-zopfli.zip" run.txt a.txt sub/deeper/seq.txt >/dev/null)
    cp "$out/infozip-6.zip" "$out/advzip-recompressed.zip" 2>/dev/null &&
        advzip -z -3 "$out/advzip-recompressed.zip" >/dev/null
fi

if [ -n "$zpack" ]; then
    cat >strings.txt <<'STRINGS'
IDS_WINDOW_TITLE = Seed
IDS_USER_KEY = Software\Seed
IDS_MACHINE_KEY = Software\Microsoft\Windows\CurrentVersion\Uninstall\Seed
IDS_DEFAULT_FOLDER = \Seed
IDS_GAME_EXE = \a.txt
IDS_SHORTCUT_NAME = Seed
IDS_WEBSITE_URL = https://www.example.com/seed
STRINGS
    # a.txt stands in for the game, too small for a font field: the package goes without one.
    "$zpack" build --strings strings.txt --files src -o "$out/zpack.pkg" --password "$password" --allow-missing 109 \
        >/dev/null
    # The same with UTF-8 names, flagged, as zpack writes them by default.
    cp src/a.txt uni/a.txt
    "$zpack" build --strings strings.txt --files uni -o "$out/zpack-utf8.pkg" --password "$password" \
        --allow-missing 109 >/dev/null
fi
echo "make_zip_seeds: $(find "$out" -type f | wc -l) seeds in $out"
