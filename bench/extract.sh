#!/usr/bin/env bash
# Extraction speed of `zpack extract` against unzip, 7-Zip and bsdtar on a game-like ZipCrypto archive,
# and against the serial floor (decrypt, inflate, CRC in memory on one thread).
# The archives are made once and kept in build/bench/: the whole tree, and its small files and its large files each
# on their own, against their own serial floors. Prints medians, MB/s of output, peak memory, ratios.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${ZEPHRA_NATIVE_BIN:-$root/build/native/bin}
zpack=$bin/zpack
tool=$bin/zip_bench_tool
runs=${BENCH_RUNS:-3}
password=quillbrook
work=$root/build/bench
archive=$work/game.zip
mkdir -p "$work"

small=$work/game-small.zip  # the tree's 3,000 small files alone
large=$work/game-large.zip  # its large compressible files alone
if [ ! -f "$archive" ] || [ ! -f "$small" ] || [ ! -f "$large" ]; then
    echo "bench: making the game-like archives (once)" >&2
    rm -rf "$work/tree-extract"
    "$tool" tree "$work/tree-extract"
    (cd "$work/tree-extract" && rm -f "$archive.tmp" && zip -qr -P "$password" "$archive.tmp" .)
    (cd "$work/tree-extract" && rm -f "$small.tmp" && zip -qr -P "$password" "$small.tmp" assets)
    (cd "$work/tree-extract" && rm -f "$large.tmp" && zip -qr -P "$password" "$large.tmp" data)
    mv "$archive.tmp" "$archive"
    mv "$small.tmp" "$small"
    mv "$large.tmp" "$large"
    rm -rf "$work/tree-extract"
fi
out=$work/out
bytes=$("$tool" floor "$archive" "$password" | cut -d' ' -f2)

now() { date +%s.%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# time_runs NAME COMMAND...: the median wall time of $runs extractions into a fresh $out.
time_runs() {
    local name=$1
    shift
    local times=()
    for _ in $(seq "$runs"); do
        rm -rf "$out"
        mkdir -p "$out"
        sync
        local t0 t1
        t0=$(now)
        "$@" >/dev/null 2>&1 || { echo "bench: $name failed" >&2; exit 1; }
        t1=$(now)
        times+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')")
    done
    printf '%s\n' "${times[@]}" | median
}

# peak_mb COMMAND...: maximum resident set of one extraction, in MB.
peak_mb() {
    rm -rf "$out"
    mkdir -p "$out"
    /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F: '/Maximum resident set size/ { printf "%.1f", $2 / 1024 }'
}

t_zpack=$(time_runs zpack "$zpack" extract "$archive" "$out" --password "$password")
t_unzip=$(time_runs unzip unzip -q -o -P "$password" "$archive" -d "$out")
t_7z=$(time_runs 7z 7z x -y -p"$password" -o"$out" "$archive")
t_bsdtar=$(time_runs bsdtar bsdtar -x --passphrase "$password" -f "$archive" -C "$out")
# floor_of ARCHIVE: the median serial floor of $runs runs.
floor_of() {
    local floors=()
    for _ in $(seq "$runs"); do floors+=("$("$tool" floor "$1" "$password" | cut -d' ' -f1)"); done
    printf '%s\n' "${floors[@]}" | median
}
t_floor=$(floor_of "$archive")
# The two ends of a game's shape on their own: many small files (per-file costs) and a few large ones (throughput).
t_zpack_small=$(time_runs zpack "$zpack" extract "$small" "$out" --password "$password")
t_floor_small=$(floor_of "$small")
t_zpack_large=$(time_runs zpack "$zpack" extract "$large" "$out" --password "$password")
t_floor_large=$(floor_of "$large")
m_zpack=$(peak_mb "$zpack" extract "$archive" "$out" --password "$password")
# threads_of ARCHIVE: the threads one extraction in the announced order starts (the reader's own count).
threads_of() {
    rm -rf "$out"
    mkdir -p "$out"
    "$tool" threads "$1" "$password" "$out" | cut -d' ' -f2
}
n_threads=$(threads_of "$archive")
n_threads_small=$(threads_of "$small")
m_unzip=$(peak_mb unzip -q -o -P "$password" "$archive" -d "$out")
m_7z=$(peak_mb 7z x -y -p"$password" -o"$out" "$archive")
m_bsdtar=$(peak_mb bsdtar -x --passphrase "$password" -f "$archive" -C "$out")
rm -rf "$out"

mbs() { awk -v b="$bytes" -v t="$1" 'BEGIN { printf "%.1f", b / 1e6 / t }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
printf 'archive: %s (%.1f MB, %.1f MB of output), median of %d runs\n' "$archive" \
    "$(awk -v s="$(stat -c %s "$archive")" 'BEGIN { print s / 1e6 }')" "$(awk -v b="$bytes" 'BEGIN { print b / 1e6 }')" "$runs"
printf '%-14s %9s %10s %9s\n' tool seconds "MB/s out" "peak MB"
printf '%-14s %9.3f %10s %9s\n' "zpack extract" "$t_zpack" "$(mbs "$t_zpack")" "$m_zpack"
printf '%-14s %9.3f %10s %9s\n' "unzip" "$t_unzip" "$(mbs "$t_unzip")" "$m_unzip"
printf '%-14s %9.3f %10s %9s\n' "7z" "$t_7z" "$(mbs "$t_7z")" "$m_7z"
printf '%-14s %9.3f %10s %9s\n' "bsdtar" "$t_bsdtar" "$(mbs "$t_bsdtar")" "$m_bsdtar"
printf '%-14s %9.3f %10s %9s\n' "serial floor" "$t_floor" "$(mbs "$t_floor")" "-"
printf 'threads started by one extraction: %s (the small files alone: %s; %s cores)\n' "$n_threads" \
    "$n_threads_small" "$(nproc)"
printf 'small files alone (%s): zpack extract %.3f s, serial floor %.3f s\n' "$(basename "$small")" "$t_zpack_small" \
    "$t_floor_small"
printf 'large files alone (%s): zpack extract %.3f s, serial floor %.3f s\n' "$(basename "$large")" "$t_zpack_large" \
    "$t_floor_large"
echo "extract_vs_unzip: $(ratio "$t_unzip" "$t_zpack")"
echo "extract_vs_7z: $(ratio "$t_7z" "$t_zpack")"
echo "extract_vs_bsdtar: $(ratio "$t_bsdtar" "$t_zpack")"
echo "extract_vs_floor: $(ratio "$t_floor" "$t_zpack")"
echo "extract_vs_floor_small: $(ratio "$t_floor_small" "$t_zpack_small")"
echo "extract_vs_floor_large: $(ratio "$t_floor_large" "$t_zpack_large")"
echo "extract_peak_mb: $m_zpack"
echo "extract_threads: $n_threads"
echo "extract_threads_small: $n_threads_small"
