#!/usr/bin/env bash
# zpack reads what Info-ZIP zip and 7-Zip write: every archive is listed, tested and extracted, and the
# extracted tree must equal the tree it was made from. Usage: zpack_peers.sh ZPACK
set -euo pipefail
zpack=$1
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
cd "$work"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# A small game-like tree: compressible text, incompressible bytes, an empty file, nested folders.
mkdir -p src/sub/deeper "src/with space"
seq 1 60000 >src/sub/deeper/seq.txt
head -c 150000 /dev/urandom >src/sub/rand.bin
echo hello >src/a.txt
: >src/empty.dat
echo spaced >"src/with space/file name.txt"
touch -d '2024-03-05 06:07:08' src/a.txt

# check NAME ARCHIVE PASSWORD: list, test and extract must all agree with src.
check() {
    local name=$1 archive=$2 password=$3 out=out-$1
    "$zpack" list "$archive" >"$name.list" || fail "$name: list"
    (cd src && find . -type f | sed 's|^\./||; s|/|\\|g' | sort) >expected.names
    cut -c61- "$name.list" | sed '1d;$d' | grep -v '\\$' | sort >actual.names
    diff expected.names actual.names || fail "$name: listed names"
    "$zpack" test "$archive" --password "$password" >/dev/null || fail "$name: test"
    "$zpack" extract "$archive" "$out" --password "$password" >/dev/null || fail "$name: extract"
    diff -r src "$out" || fail "$name: extracted tree"
    local want got
    want=$(stat -c %Y src/a.txt)
    got=$(stat -c %Y "$out/a.txt")
    [ $((want - got)) -le 2 ] && [ $((got - want)) -le 2 ] || fail "$name: time $got, not $want"
}

(cd src && zip -qr -P pw ../deflated.zip .)
check deflated deflated.zip pw
(cd src && zip -qr0 -P pw ../stored.zip .)
check stored stored.zip pw
(cd src && zip -qrD -P pw ../nodirs.zip .)
check nodirs nodirs.zip pw
head -c 65535 /dev/zero | tr '\0' c >comment.txt
(cd src && zip -qr -P pw -z ../comment.zip . <../comment.txt)
check comment comment.zip pw
(cd src && 7z a -tzip -mem=ZipCrypto -pseven ../seven.zip . >/dev/null)
check seven seven.zip seven

# Streamed from stdin, so that a data descriptor follows the data (without Zip64: -fz-).
zip -q -fz- -P pw - - <src/sub/deeper/seq.txt >streamed.zip
"$zpack" test streamed.zip --password pw >/dev/null || fail "streamed: test"
"$zpack" extract streamed.zip out-streamed --password pw >/dev/null || fail "streamed: extract"
cmp src/sub/deeper/seq.txt out-streamed/- || fail "streamed: content"
# Streamed without -fz-: Zip64 records and a data descriptor of 64-bit sizes.
zip -q -P pw - - <src/sub/deeper/seq.txt >zip64.zip
"$zpack" test zip64.zip --password pw >/dev/null || fail "zip64: test"
"$zpack" extract zip64.zip out-zip64 --password pw >/dev/null || fail "zip64: extract"
cmp src/sub/deeper/seq.txt out-zip64/- || fail "zip64: content"

# Refusals: exit 1 and one line naming the entry or the package and the reason.
expect_refused() { # what pattern command...
    local what=$1 pattern=$2
    shift 2
    local status=0
    "$@" >/dev/null 2>err.txt || status=$?
    [ $status -eq 1 ] || fail "$what: exit $status, not 1"
    [ "$(wc -l <err.txt)" -eq 1 ] && grep -q "$pattern" err.txt || fail "$what: message: $(cat err.txt)"
}
# The traditional encryption checks a password by one byte of its header: a wrong one passes that check once in
# 256 entries, and the entry's data refuse it then (an empty file has none, and passes whole: the next entry is
# named). Which entry, and which reason, varies with the random header that zip writes.
expect_refused "wrong password" \
    '^zpack: .*: \(wrong or missing password\|CRC-32 mismatch\|damaged or inconsistent archive data\)$' \
    "$zpack" test deflated.zip --password nope
expect_refused "not an archive" 'not a ZIP archive' "$zpack" list src/sub/rand.bin
expect_refused "missing package" 'file system error' "$zpack" test no-such.zip

# A package: module image (its ".rsrc" header in the first 1024 bytes ends the image at 1024),
# a 16-byte trailer whose last 4 bytes hold the archive's base offset, then the archive.
le32() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))\\x$(printf %02x $(($1 >> 16 & 255)))\\x$(printf %02x $(($1 >> 24 & 255)))"; }
package() { # base output
    {
        head -c 200 /dev/zero
        printf '.rsrc\0\0\0'
        head -c 8 /dev/zero
        le32 512
        le32 512
        head -c $((1024 - 224)) /dev/zero
        head -c 12 /dev/zero
        le32 "$1"
        cat deflated.zip
    } >"$2"
}
package 1040 exact.pkg
check exact exact.pkg pw
package 0 derived.pkg
check derived derived.pkg pw
package 1000 wrong.pkg
expect_refused "wrong base" 'wrong.pkg: damaged' "$zpack" list wrong.pkg

# Language variants: the chosen one loses its suffix, the other is skipped, other names stay whole.
mkdir -p lang && (cd lang && echo T >a.txt.cht && echo S >a.txt.chs && echo B >b.dat && echo U >x.CHT &&
    zip -q -P pw ../lang.zip a.txt.cht a.txt.chs b.dat x.CHT)
"$zpack" extract lang.zip out-trad --language traditional --password pw >/dev/null || fail "traditional"
[ "$(cat out-trad/a.txt)" = T ] && [ ! -e out-trad/a.txt.chs ] && [ -e out-trad/x.CHT ] || fail "traditional files"
"$zpack" extract lang.zip out-simp --language simplified --password pw >/dev/null || fail "simplified"
[ "$(cat out-simp/a.txt)" = S ] && [ ! -e out-simp/a.txt.cht ] || fail "simplified files"
"$zpack" extract lang.zip out-all --password pw >/dev/null || fail "no language"
[ -e out-all/a.txt.cht ] && [ -e out-all/a.txt.chs ] || fail "no language files"

# Wrong usage: exit 2.
for args in "list" "extract deflated.zip" "extract deflated.zip out --language klingon" "test a b"; do
    status=0
    # shellcheck disable=SC2086
    "$zpack" $args >/dev/null 2>&1 || status=$?
    [ $status -eq 2 ] || fail "usage '$args': exit $status"
done
echo "zpack peers: all checks passed"
