#!/usr/bin/env bash
# Every benchmark of the project, one after the other (./dev bench builds first, then runs this):
#   run.sh [large]     with "large", the large package's benchmark alone (bench/large.sh: about 6 GiB,
#                      made outside the repository and removed after; not run otherwise)
#   bench/extract.sh   extraction: zpack extract against unzip, 7z, bsdtar and the serial floor (native)
#   bench/build.sh     packing: zpack build against zip -P at the same level (native)
#   bench/install.sh   a whole installation under Wine against zpack.exe extract, and setup.exe against NSIS
#   bench/startup.sh   the installer's start-up under Wine, from setup.exe to the face's start screen
# Each prints its own table of medians; their figures (their last lines, "name: value") are gathered into one
# table with the goals beside them. Goals are reported, not enforced: the exit status says only whether every
# benchmark ran. The last lines are the figures below, one each, "n/a" for one that could not be measured.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

# figure, goal (an awk condition on v, or "-"), goal as people read it
goals=(
    "extract_vs_unzip|v >= 1.8|>= 1.8"
    "extract_vs_7z|v >= 1.8|>= 1.8"
    "extract_vs_bsdtar|v >= 1.8|>= 1.8"
    "extract_vs_floor|v > 1.0|> 1.0"
    "extract_vs_floor_small|v >= 1.0|>= 1.0"
    "extract_vs_floor_large|v >= 1.0|>= 1.0"
    "build_vs_zip|v >= 1.7|>= 1.7"
    "install_overhead|v <= 1.10|<= 1.10"
    "install_vs_nsis|v >= 1.3|>= 1.3"
    "install_notification_us|-|-"
    "install_send_floor_us|-|-"
    "startup_seconds|-|-"
    "install_peak_mb|v < 32|< 32"
)

scripts=(extract build install startup)
if [ "${1:-}" = large ]; then
    scripts=(large)
    goals=(
        "large_extract_vs_unzip|v >= 1.8|>= 1.8"
        "large_extract_vs_7z|v >= 1.8|>= 1.8"
        "large_extract_vs_bsdtar|v >= 1.8|>= 1.8"
        "large_extract_vs_floor|v > 1.0|> 1.0"
        "large_build_vs_zip|v >= 1.7|>= 1.7"
    )
elif [ $# -gt 0 ]; then
    echo "usage: bench/run.sh [large]" >&2
    exit 2
fi

figures=$(mktemp)
trap 'rm -f "$figures"' EXIT
status=0

for name in "${scripts[@]}"; do
    script=$root/bench/$name.sh
    echo "== bench/$name.sh"
    if [ ! -x "$script" ]; then
        echo "(not present)"
        status=1
        continue
    fi
    log=$(mktemp)
    "$script" 2>&1 | tee "$log"
    if [ "${PIPESTATUS[0]}" -ne 0 ]; then
        echo "bench: bench/$name.sh failed"
        status=1
    fi
    grep -E '^[a-z0-9_]+: [-0-9.]+$' "$log" >>"$figures"
    rm -f "$log"
    echo
done

# The last value a script gave for a figure.
value() { awk -F': ' -v n="$1" '$1 == n { v = $2 } END { print v }' "$figures"; }

echo "== Figures"
printf '%-36s %10s %10s %s\n' figure value goal met
for entry in "${goals[@]}"; do
    IFS='|' read -r name condition goal <<<"$entry"
    v=$(value "$name")
    met=-
    if [ -z "$v" ]; then
        v=n/a
    elif [ "$condition" != - ]; then
        met=$(awk -v v="$v" "BEGIN { print ($condition) ? \"yes\" : \"NO\" }")
    fi
    printf '%-36s %10s %10s %s\n' "$name" "$v" "$goal" "$met"
done
# Figures the scripts give beyond the goals, for the record.
while IFS= read -r line; do
    name=${line%%: *}
    printf '%s\n' "${goals[@]}" | grep -q "^$name|" || printf '%-36s %10s\n' "$name" "${line#*: }"
done <"$figures"
echo
for entry in "${goals[@]}"; do
    name=${entry%%|*}
    v=$(value "$name")
    echo "$name: ${v:-n/a}"
done
exit $status
