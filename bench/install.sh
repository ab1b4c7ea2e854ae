#!/usr/bin/env bash
# Installation speed of the host under Wine against `zpack.exe extract` of the same package under Wine.
# The package is made once from make_tree.sh's game-like tree and kept in build/bench/. install_bench.exe runs
# the real host and install worker in its own process with the recording movie and times one installation from
# startinstall to installComplete (extraction, font patch, shortcut, record, every notification to the movie);
# zpack.exe extract is started and timed by install_bench.exe too, from inside Wine, less the median time that
# zpack.exe takes to start and end doing nothing. Both run in a Wine prefix of the benchmark's own, by turns, into
# a fresh folder each time. The last three lines:
#   install_overhead: X                     installation time / zpack extract time
#   install_notifications_max_per_entry: N  most worker notifications for one entry
#   install_peak_mb: X                      peak working set of the installing process
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
native=${ZEPHRA_NATIVE_BIN:-$root/build/native/bin}
win32=${ZEPHRA_WIN32_BIN:-$root/build/win32/bin}
runs=${BENCH_RUNS:-3}
work=$root/build/bench
package=$work/install.pkg
out=$work/install-out
mkdir -p "$work"
export ZEPHRA_WINEPREFIX=$work/wine/prefix

tree=$("$root/bench/make_tree.sh" "$work/tree")
if [ ! -f "$package" ] || [ "$tree/.complete" -nt "$package" ]; then
    echo "bench: packing the game-like tree (once)" >&2
    cat >"$work/install-strings.txt" <<'EOF'
IDS_WINDOW_TITLE = Install benchmark
IDS_USER_KEY = Software\Zephra Bench\Install
IDS_MACHINE_KEY = Software\Microsoft\Windows\CurrentVersion\Uninstall\Zephra Bench Install
IDS_DEFAULT_FOLDER = \Zephra Bench\Install
IDS_GAME_EXE = \game.exe
IDS_SHORTCUT_NAME = Zephra Bench Install
IDS_WEBSITE_URL = https://zephra.example/bench
IDS_FONT_PATCH_OFFSET = 64
EOF
    "$native/zpack" build --strings "$work/install-strings.txt" --files "$tree" -o "$package.tmp" >/dev/null
    mv "$package.tmp" "$package"
fi

# One display for every Wine program of the run.
if [ -z "${DISPLAY:-}" ]; then
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    Xvfb -displayfd 7 -screen 0 1280x1024x24 -nolisten tcp 7>"$fifo" >/dev/null 2>&1 &
    xvfb_pid=$!
    read -r -t 30 num <"$fifo" || true
    rm -f "$fifo"
    [ -n "${num:-}" ] || { echo "bench: Xvfb did not start" >&2; exit 1; }
    export DISPLAY=:$num
fi
cleanup() {
    WINEPREFIX=$ZEPHRA_WINEPREFIX wineserver -k 2>/dev/null || true
    [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$out"
}
trap cleanup EXIT

# Wine's drive Z: is the Unix root.
wine_path() { printf 'Z:%s' "$1" | tr / '\\'; }
wine_out=$(wine_path "$out")
wine_package=$(wine_path "$package")
zpack_exe=$(wine_path "$win32/zpack.exe")
run() { "$root/tools/wine-run" "$@"; }
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
fresh_out() {
    rm -rf "$out"
    mkdir -p "$out"
    sync
}

bench() { run "$win32/install_bench.exe" "$@" 2>"$work/install-bench.err" | tr -d '\r'; }
seconds() { awk '$1 == "seconds" { print $2 }'; }
bench --run "\"$zpack_exe\"" >/dev/null || true # the prefix is made before anything is timed
: >"$work/install.runs"
: >"$work/zpack.runs"
: >"$work/start.runs"
for _ in $(seq "$runs"); do
    fresh_out
    bench "$wine_package" "$wine_out\\Game" zh-tw >"$work/install.txt" ||
        { echo "bench: the installation failed:" >&2; cat "$work/install-bench.err" >&2; exit 1; }
    seconds <"$work/install.txt" >>"$work/install.runs"

    fresh_out
    bench --run "\"$zpack_exe\" extract \"$wine_package\" \"$wine_out\\Game\" --language traditional" >"$work/zpack.txt" ||
        { echo "bench: zpack extract failed:" >&2; cat "$work/install-bench.err" >&2; exit 1; }
    seconds <"$work/zpack.txt" >>"$work/zpack.runs"
    bench --run "\"$zpack_exe\"" | seconds >>"$work/start.runs" || true
done

t_install=$(median <"$work/install.runs")
t_zpack_raw=$(median <"$work/zpack.runs")
t_start=$(median <"$work/start.runs")
t_zpack=$(awk -v a="$t_zpack_raw" -v b="$t_start" 'BEGIN { printf "%.3f", a - b }')
value() { awk -v k="$1" '$1 == k { print $2 }' "$work/install.txt"; }

mb() { awk -v b="$1" 'BEGIN { printf "%.1f", b / 1048576 }'; }
printf 'package: %s MB, %s entries installed, median of %s runs, load %s\n' "$(mb "$(stat -c %s "$package")")" \
    "$(value entries)" "$runs" "$(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-34s %9s\n' "" seconds
printf '%-34s %9s\n' "installation (startinstall to end)" "$t_install"
printf '%-34s %9s\n' "zpack.exe extract, whole process" "$t_zpack_raw"
printf '%-34s %9s\n' "zpack.exe start and end alone" "$t_start"
printf '%-34s %9s\n' "zpack.exe extract, net" "$t_zpack"
printf 'notifications: %s in all: %s file announcements, %s file percentages, %s overall percentages\n' \
    "$(($(value entries) + $(value file_progress) + $(value total_progress)))" \
    "$(value entries)" "$(value file_progress)" "$(value total_progress)"
printf 'memory: peak working set %s MB before the installation, %s MB at its end\n' \
    "$(value baseline_mb)" "$(value peak_mb)"
echo "install_overhead: $(awk -v a="$t_install" -v b="$t_zpack" 'BEGIN { printf "%.2f", a / b }')"
echo "install_notifications_max_per_entry: $(value max_per_entry)"
echo "install_peak_mb: $(value peak_mb)"
