#!/usr/bin/env bash
# Packing speed of `zpack build` against Info-ZIP's `zip -P` at the same Deflate level, on the game-like tree
# of make_tree.sh (made once, kept in build/bench/tree). Prints medians of a few runs (wall and CPU time) and
# peak memory; the wall times depend on what else the machine runs, so the load is printed too. The last two
# lines are
#   build_vs_zip: X     zip's median time / zpack build's (higher is better)
#   build_peak_mb: X    zpack build's peak resident memory
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${ZEPHRA_NATIVE_BIN:-$root/build/native/bin}
zpack=$bin/zpack
runs=${BENCH_RUNS:-3}
level=${BENCH_LEVEL:-6}
password=quillbrook
work=$root/build/bench
tree=$("$root/bench/make_tree.sh" "$work/tree")
out=$work/build-out
mkdir -p "$out"
trap 'rm -rf "$out"' EXIT

cat >"$out/strings.txt" <<'EOF'
102 = Quillbrook
103 = Software\Quillbrook
104 = Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillbrook
105 = \Quillbrook
106 = \game.exe
107 = Quillbrook
EOF
find "$tree" -type f -exec cat {} + >/dev/null  # both tools read from the page cache

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# run_once NAME OUTPUT DIR COMMAND...: one run in DIR (its output removed first: zip would update an existing
# archive); appends "seconds peak_kb user_seconds system_seconds" to $out/NAME.times.
run_once() {
    local name=$1 output=$2 dir=$3
    shift 3
    rm -f "$output"
    (cd "$dir" && /usr/bin/time -f '%e %M %U %S' -o "$out/time.txt" "$@" >/dev/null 2>"$out/err.txt") ||
        { echo "bench: $name failed:" >&2; cat "$out/err.txt" >&2; exit 1; }
    cat "$out/time.txt" >>"$out/$name.times"
}

# The two tools take turns, so that a change in the machine's load falls on both alike.
rm -f "$out"/*.times
for _ in $(seq "$runs"); do
    run_once zpack "$out/game.pkg" "$out" \
        "$zpack" build --strings "$out/strings.txt" --files "$tree" -o "$out/game.pkg" --level "$level" \
        --allow-missing 109
    run_once zip "$out/game.zip" "$tree" zip -q -r -"$level" -P "$password" "$out/game.zip" .
done
zpack_s=$(cut -d' ' -f1 "$out/zpack.times" | median)
zip_s=$(cut -d' ' -f1 "$out/zip.times" | median)
zpack_kb=$(cut -d' ' -f2 "$out/zpack.times" | sort -n | tail -n 1)
zip_kb=$(cut -d' ' -f2 "$out/zip.times" | sort -n | tail -n 1)
cpu() { awk '{ print $3 + $4 }' "$out/$1.times" | median; }
zpack_cpu=$(cpu zpack)
zip_cpu=$(cpu zip)
zpack_size=$(stat -c %s "$out/game.pkg")
zip_size=$(stat -c %s "$out/game.zip")

mb() { awk -v b="$1" 'BEGIN { printf "%.1f", b / 1048576 }'; }
printf 'tree: %s MB in %s files, level %s, %s runs, %s cores, load %s\n' \
    "$(mb "$(find "$tree" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')")" \
    "$(find "$tree" -type f | wc -l)" "$level" "$runs" "$(nproc)" "$(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-12s %10s %12s %10s %12s\n' tool seconds cpu_seconds peak_mb output_mb
printf '%-12s %10s %12s %10s %12s\n' "zpack build" "$zpack_s" "$zpack_cpu" "$(mb $((zpack_kb * 1024)))" "$(mb "$zpack_size")"
printf '%-12s %10s %12s %10s %12s\n' "zip -P" "$zip_s" "$zip_cpu" "$(mb $((zip_kb * 1024)))" "$(mb "$zip_size")"
echo "build_vs_zip: $(awk -v a="$zip_s" -v b="$zpack_s" 'BEGIN { printf "%.2f", a / b }')"
echo "build_peak_mb: $(mb $((zpack_kb * 1024)))"
