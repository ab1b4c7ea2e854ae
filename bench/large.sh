#!/usr/bin/env bash
# The large package: a game of about 6 GiB (a few files of several GiB, thousands of small ones; zip_bench_tool
# large-tree), packed and extracted in one run (./dev bench large):
#   packing     zpack build against Info-ZIP's zip -P at the same Deflate level
#   extraction  of zip's archive: zpack extract against unzip, 7z, bsdtar and the serial floor (one thread
#               reading, decrypting, inflating and checking each entry, writing nothing)
# and `zpack test` of zpack's package, which must read what zpack wrote. The data lie outside the repository, in
# $ZEPHRA_LARGE_DIR (default: a new folder in ${TMPDIR:-/tmp}), made at the start and removed at the end; the run
# first checks that the disk has room for the tree, both archives and one extraction.
# Prints the table (seconds, MB/s of the game's bytes, peak memory) and ends with its figures, "name: value".
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${ZEPHRA_NATIVE_BIN:-$root/build/native/bin}
zpack=$bin/zpack
tool=$bin/zip_bench_tool
runs=${BENCH_RUNS:-1}
level=${BENCH_LEVEL:-6}
password=quillbrook
need_gib=24

parent=${ZEPHRA_LARGE_DIR:-${TMPDIR:-/tmp}}
mkdir -p "$parent"
case "$(cd "$parent" && pwd -P)/" in
"$(cd "$root" && pwd -P)"/*)
    echo "bench: large: $parent lies in the repository; give ZEPHRA_LARGE_DIR a folder outside it" >&2
    exit 1
    ;;
esac
free_gib=$(df -Pk "$parent" | awk 'NR == 2 { printf "%d", $4 / 1048576 }')
if [ "$free_gib" -lt "$need_gib" ]; then
    echo "bench: large: $parent has $free_gib GiB free, the run needs $need_gib GiB" >&2
    exit 1
fi
work=$(mktemp -d "$parent/zephra-large.XXXXXX")
trap 'rm -rf "$work"' EXIT
tree=$work/tree
out=$work/out

t0=$(date +%s)
"$tool" large-tree "$tree"
# (%.0f: awk's %d stops at 2^31 - 1)
bytes=$(find "$tree" -type f -printf '%s\n' | awk '{ s += $1 } END { printf "%.0f", s }')
files=$(find "$tree" -type f | wc -l)
echo "bench: large: the tree made in $(($(date +%s) - t0)) s: $files files, $((bytes >> 20)) MiB in $work" >&2

cat >"$work/strings.txt" <<'EOF'
102 = Quillbrook
103 = Software\Quillbrook
104 = Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillbrook
105 = \Quillbrook
106 = \data\world.pak
107 = Quillbrook
EOF

now() { date +%s.%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# timed NAME COMMAND...: the median wall time of $runs runs, each into a fresh $out; the peak resident memory
# (MB) of the last run in $work/NAME.peak.
timed() {
    local name=$1
    shift
    local times=()
    for _ in $(seq "$runs"); do
        rm -rf "$out"
        mkdir -p "$out"
        sync
        local a b
        a=$(now)
        /usr/bin/time -f %M -o "$work/$name.kb" "$@" >/dev/null 2>"$work/$name.err" ||
            { echo "bench: large: $name failed:" >&2; tail -n 5 "$work/$name.err" >&2; exit 1; }
        b=$(now)
        times+=("$(awk -v a="$a" -v b="$b" 'BEGIN { print b - a }')")
    done
    awk '{ printf "%.1f", $1 / 1024 }' "$work/$name.kb" >"$work/$name.peak"
    printf '%s\n' "${times[@]}" | median
}
peak() { cat "$work/$1.peak"; }

find "$tree" -type f -exec cat {} + >/dev/null # both packers read from the page cache, as far as it holds
t_build=$(cd "$work" && timed build "$zpack" build --strings strings.txt --files "$tree" -o "$work/game.pkg" \
    --level "$level" --password "$password" --allow-missing 109)
rm -f "$work/game.zip"
t_zip=$(cd "$tree" && timed zip zip -q -r -"$level" -P "$password" "$work/game.zip" .)
t_test=$(timed test "$zpack" test "$work/game.pkg" --password "$password")

archive=$work/game.zip
t_zpack=$(timed zpack "$zpack" extract "$archive" "$out" --password "$password")
t_unzip=$(timed unzip unzip -q -o -P "$password" "$archive" -d "$out")
t_7z=$(timed 7z 7z x -y -p"$password" -o"$out" "$archive")
t_bsdtar=$(timed bsdtar bsdtar -x --passphrase "$password" -f "$archive" -C "$out")
rm -rf "$out"
floors=()
for _ in $(seq "$runs"); do floors+=("$("$tool" floor-file "$archive" "$password" | cut -d' ' -f1)"); done
t_floor=$(printf '%s\n' "${floors[@]}" | median)

mbs() { awk -v b="$bytes" -v t="$1" 'BEGIN { printf "%.1f", b / 1e6 / t }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
mib() { awk -v b="$1" 'BEGIN { printf "%.1f", b / 1048576 }'; }
printf 'tree: %s MiB in %s files; package %s MiB, zip %s MiB; level %s, median of %s runs, %s cores, load %s\n' \
    "$(mib "$bytes")" "$files" "$(mib "$(stat -c %s "$work/game.pkg")")" "$(mib "$(stat -c %s "$archive")")" \
    "$level" "$runs" "$(nproc)" "$(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-16s %9s %10s %9s\n' step seconds "MB/s" "peak MB"
printf '%-16s %9.1f %10s %9s\n' "zpack build" "$t_build" "$(mbs "$t_build")" "$(peak build)"
printf '%-16s %9.1f %10s %9s\n' "zip -P" "$t_zip" "$(mbs "$t_zip")" "$(peak zip)"
printf '%-16s %9.1f %10s %9s\n' "zpack test" "$t_test" "$(mbs "$t_test")" "$(peak test)"
printf '%-16s %9.1f %10s %9s\n' "zpack extract" "$t_zpack" "$(mbs "$t_zpack")" "$(peak zpack)"
printf '%-16s %9.1f %10s %9s\n' "unzip" "$t_unzip" "$(mbs "$t_unzip")" "$(peak unzip)"
printf '%-16s %9.1f %10s %9s\n' "7z" "$t_7z" "$(mbs "$t_7z")" "$(peak 7z)"
printf '%-16s %9.1f %10s %9s\n' "bsdtar" "$t_bsdtar" "$(mbs "$t_bsdtar")" "$(peak bsdtar)"
printf '%-16s %9.1f %10s %9s\n' "serial floor" "$t_floor" "$(mbs "$t_floor")" -
echo "large_build_vs_zip: $(ratio "$t_zip" "$t_build")"
echo "large_extract_vs_unzip: $(ratio "$t_unzip" "$t_zpack")"
echo "large_extract_vs_7z: $(ratio "$t_7z" "$t_zpack")"
echo "large_extract_vs_bsdtar: $(ratio "$t_bsdtar" "$t_zpack")"
echo "large_extract_vs_floor: $(ratio "$t_floor" "$t_zpack")"
echo "large_build_mbs: $(mbs "$t_build")"
echo "large_zip_mbs: $(mbs "$t_zip")"
echo "large_extract_mbs: $(mbs "$t_zpack")"
echo "large_unzip_mbs: $(mbs "$t_unzip")"
echo "large_7z_mbs: $(mbs "$t_7z")"
echo "large_bsdtar_mbs: $(mbs "$t_bsdtar")"
echo "large_floor_mbs: $(mbs "$t_floor")"
echo "large_build_peak_mb: $(peak build)"
echo "large_extract_peak_mb: $(peak zpack)"
