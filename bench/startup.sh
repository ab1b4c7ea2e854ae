#!/usr/bin/env bash
# Start-up time of the installer under Wine: from starting setup.exe to the host window showing the face's start
# screen, the notice box answered at once by the probe (bench/startup_probe.cpp). The build's shared Wine prefix,
# the sample package; one uncounted start, then the median of BENCH_STARTS starts (default 7). The last line is
#   startup_seconds: X
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$root/build/win32/bin
starts=${BENCH_STARTS:-7}
export LC_ALL=${ZEPHRA_BENCH_LOCALE:-zh_TW.UTF-8}
for file in startup_probe.exe setup.exe zephra.exe game.pkg zephra.movie; do
    [ -f "$bin/$file" ] || { echo "bench: $bin/$file is missing; run ./dev build" >&2; exit 1; }
done

out=$("$root/tools/wine-run" "$bin/startup_probe.exe" "$starts" "Z:${bin//\//\\}\\setup.exe" | tr -d '\r')
echo "$out" | sed '$d'
median=$(echo "$out" | sed -n 's/^median: //p')
[ -n "$median" ] || { echo "bench: no start-up time measured" >&2; exit 1; }
printf 'start-up, %s starts (%s, load %s): median %s s\n' "$starts" "$LC_ALL" "$(cut -d' ' -f1-3 /proc/loadavg)" "$median"
echo "startup_seconds: $median"
