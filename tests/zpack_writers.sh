#!/usr/bin/env bash
# zpack reads what every ZIP writer from Debian writes, cell by cell of a table: writer x stored/deflated x
# encrypted/plain x data descriptor or none. Each archive is first checked to be of its cell (method, encryption
# and descriptor flags of every non-empty file), then read by its writer's own reader and by zpack test and
# zpack extract; both trees must equal the tree it was made from. Usage: zpack_writers.sh ZPACK
#
# Cells that a writer cannot make, and why:
#   Info-ZIP encrypted without a descriptor: it always checks the password against the time, behind a descriptor
#   7-Zip    stored with a descriptor: it writes stored entries to a stream not at all, and descriptors only there
#   bsdtar   without a descriptor: libarchive's writer always puts sizes and CRC behind the data
#   Python   encrypted: zipfile cannot encrypt
#   advzip   encrypted or with a descriptor: it rewrites archives plain and with sizes in the headers
#   zpack    plain or with a descriptor: packages are always encrypted, and the packer knows every size first
set -euo pipefail
zpack=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
pw=quillbrook
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
cd "$work"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Every file compresses, so that no writer falls back to storing one in a deflated cell; the empty file is
# stored by every writer and left out of the cell check.
mkdir -p src/sub/deeper "src/with space"
seq 1 4000 >src/sub/deeper/seq.txt
for i in $(seq 1 60); do printf 'hello %d ' "$i"; done >src/a.txt
head -c 380 /dev/zero | tr '\0' a >src/run.txt
head -c 262304 /dev/zero >src/zeros.bin  # a few hundred bytes of Deflate, read in several 64 KB chunks
for i in $(seq 1 30); do echo "spaced line $i"; done >"src/with space/f.txt"
: >src/empty.dat

# The set of (method, encryption, descriptor) of the archive's non-empty files, one line.
cat >cell.py <<'EOF'
import sys, zipfile
cells = set()
for i in zipfile.ZipFile(sys.argv[1]).infolist():
    if i.is_dir() or i.file_size == 0:
        continue
    cells.add("%s/%s/%s" % ({0: "stored", 8: "deflated"}.get(i.compress_type, "method%d" % i.compress_type),
                            "encrypted" if i.flag_bits & 1 else "plain",
                            "descriptor" if i.flag_bits & 8 else "nodescriptor"))
print(" ".join(sorted(cells)))
EOF

cells=0
# check WRITER CELL ARCHIVE OWN_READ: OWN_READ is a command that extracts ARCHIVE into the folder given as $1.
check() {
    local writer=$1 cell=$2 archive=$3 own=$4
    local name=$writer-${cell//\//-}
    local got
    got=$(python3 cell.py "$archive") || fail "$name: unreadable by zipfile"
    [ "$got" = "$cell" ] || fail "$name: the archive is $got, not $cell"
    rm -rf "own-$name" "ours-$name"
    mkdir "own-$name"
    $own "own-$name" >/dev/null 2>&1 || fail "$name: the writer's own reader fails"
    diff -r src "own-$name" >/dev/null || fail "$name: the writer's own reader gives another tree"
    "$zpack" test "$archive" --password "$pw" >/dev/null || fail "$name: zpack test"
    "$zpack" extract "$archive" "ours-$name" --password "$pw" >/dev/null || fail "$name: zpack extract"
    diff -r "own-$name" "ours-$name" || fail "$name: zpack's tree differs from the writer's own"
    cells=$((cells + 1))
}

# Info-ZIP zip and unzip: -fd forces data descriptors, which encryption always brings.
unzip_into() { unzip -q -P "$pw" -d "$1" "$archive"; }
for method in stored deflated; do
    level=-6 && [ $method = stored ] && level=-0
    for crypt in plain encrypted; do
        pass=() && [ $crypt = encrypted ] && pass=(-P "$pw")
        for desc in nodescriptor descriptor; do
            [ $crypt = encrypted ] && [ $desc = nodescriptor ] && continue
            fd=() && [ $desc = descriptor ] && fd=(-fd)
            archive=$PWD/infozip-$method-$crypt-$desc.zip
            (cd src && zip -qr $level "${pass[@]}" "${fd[@]}" "$archive" .)
            check infozip "$method/$crypt/$desc" "$archive" unzip_into
        done
    done
done

# 7-Zip: descriptors only when writing to a stream (-so), which it does for Deflate only.
sevenzip_into() { 7z x -y "-p$pw" "-o$1" "$archive"; }
for crypt in plain encrypted; do
    pass=() && [ $crypt = encrypted ] && pass=(-mem=ZipCrypto "-p$pw")
    archive=$PWD/7z-stored-$crypt.zip
    (cd src && 7z a -tzip -mx=0 "${pass[@]}" "$archive" . >/dev/null)
    check 7z "stored/$crypt/nodescriptor" "$archive" sevenzip_into
    archive=$PWD/7z-deflated-$crypt.zip
    (cd src && 7z a -tzip -mm=Deflate "${pass[@]}" "$archive" . >/dev/null)
    check 7z "deflated/$crypt/nodescriptor" "$archive" sevenzip_into
    archive=$PWD/7z-deflated-$crypt-stream.zip
    (cd src && 7z a -tzip -so -mm=Deflate "${pass[@]}" . >"$archive" 2>/dev/null)
    check 7z "deflated/$crypt/descriptor" "$archive" sevenzip_into
done

# bsdtar (libarchive): always with descriptors.
bsdtar_into() { bsdtar -xf "$archive" -C "$1" --passphrase "$pw"; }
for method in stored deflated; do
    compression=store && [ $method = deflated ] && compression=deflate
    for crypt in plain encrypted; do
        options=zip:compression=$compression && [ $crypt = encrypted ] && options+=,zip:encryption=zipcrypt
        archive=$PWD/bsdtar-$method-$crypt.zip
        (cd src && bsdtar -cf - --format zip --options "$options" --passphrase "$pw" . >"$archive")
        check bsdtar "$method/$crypt/descriptor" "$archive" bsdtar_into
    done
done

# Python's zipfile: to a file, or to a pipe, where it puts descriptors behind the data; never encrypted.
cat >pyzip.py <<'EOF'
import io, os, sys, zipfile
out, method, stream = sys.argv[1], {"stored": zipfile.ZIP_STORED, "deflated": zipfile.ZIP_DEFLATED}[sys.argv[2]], sys.argv[3] == "descriptor"
class Pipe(io.RawIOBase):
    def __init__(self, f): self.f = f
    def writable(self): return True
    def write(self, b): return self.f.write(b)
with open(out, "wb") as raw, zipfile.ZipFile(Pipe(raw) if stream else raw, "w", method) as z:
    for root, _, names in os.walk("src"):
        for n in sorted(names):
            path = os.path.join(root, n)
            with open(path, "rb") as src, z.open(os.path.relpath(path, "src"), "w") as dst:
                dst.write(src.read())
EOF
python_into() { python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$archive" "$1"; }
for method in stored deflated; do
    for desc in nodescriptor descriptor; do
        archive=$PWD/python-$method-$desc.zip
        python3 pyzip.py "$archive" $method $desc
        check python "$method/plain/$desc" "$archive" python_into
    done
done

# advzip (advancecomp) recompresses an Info-ZIP archive: stored (-0) or with zopfli's Deflate (-4). It has no
# extractor, so its own reading is its test (advzip -t) and the tree compared is the source's.
advzip_into() { advzip -t -q "$archive" && cp -r src/. "$1"; }
for method in stored deflated; do
    level=-4 && [ $method = stored ] && level=-0
    archive=$PWD/advzip-$method.zip
    (cd src && zip -qr "$archive" .)
    advzip -z -q $level "$archive"
    check advzip "$method/plain/nodescriptor" "$archive" advzip_into
done

# Zip64: the writers that can force its records and fields on small files. Each archive is first checked to use
# them (a Zip64 locator, or a Zip64 field in a local header), then read as every other cell.
cat >zip64.py <<'EOF'
import struct, sys, zipfile
data = open(sys.argv[1], "rb").read()
found = b"PK\x06\x07" in data[-200:]
for i in zipfile.ZipFile(sys.argv[1]).infolist():
    name_length, extra_length = struct.unpack("<HH", data[i.header_offset + 26:i.header_offset + 30])
    extra = data[i.header_offset + 30 + name_length:i.header_offset + 30 + name_length + extra_length]
    while len(extra) >= 4:
        tag, size = struct.unpack("<HH", extra[:4])
        found = found or tag == 1
        extra = extra[4 + size:]
print("zip64" if found else "classic")
EOF
check_zip64() {
    [ "$(python3 zip64.py "$3")" = zip64 ] || fail "$1: the archive uses no Zip64 record or field"
    check "$@"
}
for crypt in plain encrypted; do
    pass=() && [ $crypt = encrypted ] && pass=(-P "$pw")
    desc=nodescriptor && [ $crypt = encrypted ] && desc=descriptor
    archive=$PWD/infozip-zip64-$crypt.zip
    (cd src && zip -qr -fz "${pass[@]}" "$archive" .)
    check_zip64 infozip-zip64 "deflated/$crypt/$desc" "$archive" unzip_into
done
for crypt in plain encrypted; do
    options=zip:zip64 && [ $crypt = encrypted ] && options+=,zip:encryption=zipcrypt
    archive=$PWD/bsdtar-zip64-$crypt.zip
    (cd src && bsdtar -cf - --format zip --options "$options" --passphrase "$pw" . >"$archive")
    check_zip64 bsdtar-zip64 "deflated/$crypt/descriptor" "$archive" bsdtar_into
done
sed 's/"src"), "w")/"src"), "w", force_zip64=True)/' pyzip.py >pyzip64.py
for desc in nodescriptor descriptor; do
    archive=$PWD/python-zip64-$desc.zip
    python3 pyzip64.py "$archive" deflated $desc
    check_zip64 python-zip64 "deflated/plain/$desc" "$archive" python_into
done

# Our packer: a package, always encrypted. Its own reader is zpack, under test here, so Info-ZIP's unzip reads
# the archive behind the module instead (exit 1: a warning about the bytes before the archive).
cat >strings.txt <<'EOF'
IDS_WINDOW_TITLE = Writers
IDS_USER_KEY = Software\Writers
IDS_MACHINE_KEY = Software\Microsoft\Windows\CurrentVersion\Uninstall\Writers
IDS_DEFAULT_FOLDER = \Writers
IDS_GAME_EXE = \a.txt
IDS_SHORTCUT_NAME = Writers
IDS_WEBSITE_URL = https://www.example.com/writers
EOF
package_unzip_into() { unzip -q -P "$pw" -d "$1" "$archive" || [ $? -eq 1 ]; }
for method in stored deflated; do
    level=6 && [ $method = stored ] && level=0
    archive=$PWD/zpack-$method.pkg
    "$zpack" build --strings strings.txt --files src -o "$archive" --level $level --password "$pw" \
        --allow-missing 109 >/dev/null
    check zpack "$method/encrypted/nodescriptor" "$archive" package_unzip_into
done

echo "zpack writers: $cells cells passed"
