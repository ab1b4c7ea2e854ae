#!/bin/sh
# zpack.exe builds a package under Wine; unzip tests its archive and zpack.exe reads its strings back.
#   zpack_build_wine.sh WINE-RUN ZPACK.EXE PASSWORD
set -eu
wine_run=$1
zpack=$2
password=$3

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"
mkdir -p files/game files/data
printf 'MZ game' >files/game/game.exe
seq 1 150000 >files/data/numbers.txt
printf 'traditional' >files/readme.txt.cht
printf 'simplified' >files/readme.txt.chs
cat >strings.txt <<'END'
102 = Quillbrook
103 = Software\Quillbrook
104 = Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillbrook
105 = \Quillbrook
IDS_GAME_EXE = \game\game.exe
107 = Quillbrook
END

# Relative paths: the program sees them as they are, whatever drive Wine maps the folder to.
"$wine_run" "$zpack" build --strings strings.txt --files files -o game.pkg --allow-missing 109 2>err.txt || {
    cat err.txt
    exit 1
}
unzip -t -P "$password" game.pkg >unzip.txt 2>&1 || true
grep -q 'No errors detected' unzip.txt || {
    cat unzip.txt
    exit 1
}
[ "$(unzip -Z1 game.pkg 2>/dev/null | tr '\n' ' ')" = "data/numbers.txt game/game.exe readme.txt.chs readme.txt.cht " ] || {
    echo "unexpected entries:"
    unzip -Z1 game.pkg
    exit 1
}
"$wine_run" "$zpack" strings game.pkg | tr -d '\r' >strings.out
printf '%s\n' '102 IDS_WINDOW_TITLE = Quillbrook' '103 IDS_USER_KEY = Software\Quillbrook' \
    '104 IDS_MACHINE_KEY = Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillbrook' \
    '105 IDS_DEFAULT_FOLDER = \Quillbrook' '106 IDS_GAME_EXE = \game\game.exe' '107 IDS_SHORTCUT_NAME = Quillbrook' |
    cmp - strings.out || {
    cat strings.out
    exit 1
}

# Names beyond ASCII go in as UTF-8, whatever Wine's code page, and list prints them as UTF-8 into a pipe.
mkdir -p "files/資料"
printf 'map' >"files/資料/地圖.bin"
"$wine_run" "$zpack" build --strings strings.txt --files files -o unicode.pkg --allow-missing 109 2>err.txt || {
    cat err.txt
    exit 1
}
"$wine_run" "$zpack" list unicode.pkg | tr -d '\r' >list.out
grep -q ' 資料\\地圖\.bin$' list.out || {
    echo "the UTF-8 name is not listed as it is:"
    cat list.out
    exit 1
}
echo "zpack.exe build: ok"
