#!/usr/bin/env bash
# Makes a game-like tree of about 260 MB for the packing and extraction benchmarks, once:
#   make_tree.sh [DIR]    (default build/bench/tree; prints DIR)
# - data/levelNN.dat: 4 large compressible files (40 MB each, text-like records);
# - data/world.pak: one 30 MB file of structured binary-ish records with long runs;
# - media/*.ogg: 20 incompressible files of 2 MB;
# - scripts/, ui/, text/: 3000 small compressible files of 0.5 to 16 KB in 30 folders;
# - lang/: language variants (*.cht, *.chs) of a few files; an empty folder.
# The compressible files are the same on every run (awk's generator, fixed seeds); the incompressible ones
# come from /dev/urandom. A finished tree is marked and kept; an unfinished one is made again.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build/bench/tree}

if [ -f "$dir/.complete" ]; then
    echo "$dir"
    exit 0
fi
rm -rf "$dir"
mkdir -p "$dir/data" "$dir/media" "$dir/lang" "$dir/saves"

# text_records SEED BYTES: lines of game records from a small vocabulary, with numbers.
text_records() {
    awk -v seed="$1" -v bytes="$2" 'BEGIN {
        srand(seed)
        n = split("sword shield dragon quest potion level castle forest river mage knight gold silver " \
                  "north south east west spawn trigger item npc dialog door key chest trap boss", w, " ")
        out = 0
        while (out < bytes) {
            line = sprintf("%06d", int(rand() * 1000000))
            k = 3 + int(rand() * 9)
            for (i = 0; i < k; i++)
                line = line " " w[1 + int(rand() * n)] "=" int(rand() * 500)
            line = line "\n"
            if (out + length(line) > bytes)
                line = substr(line, 1, bytes - out)
            printf "%s", line
            out += length(line)
        }
    }'
}

for i in 1 2 3 4; do
    text_records "$i" $((40 << 20)) >"$dir/data/level0$i.dat"
done

# Binary-like records: fixed-width hex fields and zero padding, as packed game data often is.
awk -v seed=9 -v bytes=$((30 << 20)) 'BEGIN {
    srand(seed)
    pad = sprintf("%64s", ""); gsub(/ /, "\001", pad)
    out = 0
    while (out < bytes) {
        rec = sprintf("%08x%08x%04x", int(rand() * 4294967295), int(rand() * 65536), int(rand() * 4096)) pad
        if (out + length(rec) > bytes)
            rec = substr(rec, 1, bytes - out)
        printf "%s", rec
        out += length(rec)
    }
}' >"$dir/data/world.pak"

for i in $(seq -w 1 20); do
    head -c $((2 << 20)) /dev/urandom >"$dir/media/track$i.ogg"
done

# 3000 small files in one awk run: sizes spread from 0.5 to 16 KB.
awk -v base="$dir" 'BEGIN {
    srand(7)
    n = split("function local return end if then else player score timer event on_enter on_leave", w, " ")
    for (d = 0; d < 30; d++) {
        kind = d % 3 == 0 ? "scripts" : d % 3 == 1 ? "ui" : "text"
        folder = base "/" kind "/set" sprintf("%02d", d)
        system("mkdir -p \"" folder "\"")
        for (f = 0; f < 100; f++) {
            file = folder "/item" sprintf("%03d", f) ".txt"
            size = 512 + int(rand() * 16 * 1024)
            out = 0
            while (out < size) {
                line = w[1 + int(rand() * n)] " " w[1 + int(rand() * n)] "(" int(rand() * 100) ")"
                print line > file
                out += length(line) + 1
            }
            close(file)
        }
    }
}'

for name in readme.txt credits.txt; do
    text_records 11 20000 >"$dir/lang/$name.cht"
    text_records 12 20000 >"$dir/lang/$name.chs"
done
printf 'MZ' >"$dir/game.exe"
text_records 13 $((1 << 20)) >>"$dir/game.exe"

touch "$dir/.complete"
echo "$dir"
