#!/usr/bin/env bash
# The installer as a user meets it: setup.exe starts zephra.exe on the sample package under Wine (./dev demo
# builds first). It runs in a fresh Wine prefix, a copy of the build's, so that the tests' prefix never holds an
# installation; the copy is removed at the end (ZEPHRA_KEEP_PREFIX=1 keeps it).
#
# - With a display, you click through the installer yourself; the demo ends when it closes.
# - Without one, it runs on a private Xvfb and walks through an installation by itself: the notice box, the
#   start screen, the install form, the progress, the result and the start screen that now says "installed",
#   photographing each screen.
# Either way it then prints what was installed: the files, the registry record and the Start-menu shortcut.
# Screenshots go to build/win32/demo/. ZEPHRA_DEMO_LOCALE picks the system locale (default zh_TW.UTF-8).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bin=$root/build/win32/bin
out=$root/build/win32/demo
run=$root/tools/wine-run
strings=$root/sample/strings.txt

for file in setup.exe zephra.exe zdriver.exe game.pkg zephra.movie; do
    [ -f "$bin/$file" ] || { echo "demo: $bin/$file is missing; run ./dev demo or ./dev build" >&2; exit 1; }
done

export LC_ALL=${ZEPHRA_DEMO_LOCALE:-zh_TW.UTF-8}
# As tools/wine-run runs programs, for the few Wine tools called here directly.
export WINEARCH=win32 WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml,winemenubuilder.exe=}
# The sample's record and shortcut, as its package strings name them.
string() { sed -n "s/^$1 = //p" "$strings"; }
user_key="HKCU\\$(string IDS_USER_KEY)"
machine_key="HKLM\\$(string IDS_MACHINE_KEY)"
shortcut=$(string IDS_SHORTCUT_NAME)
# A control id of the face (movie/face_ids.h).
id() { awk -v name="$1" '$1 == "#define" && $2 == name { print $3 }' "$root/movie/face_ids.h"; }

headless=0
if [ -z "${DISPLAY:-}" ]; then
    headless=1
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    Xvfb -displayfd 7 -screen 0 1280x1024x24 -nolisten tcp 7>"$fifo" >/dev/null 2>&1 &
    xvfb_pid=$!
    num=
    read -r -t 30 num <"$fifo" || true
    rm -f "$fifo"
    [ -n "$num" ] || { echo "demo: Xvfb did not start" >&2; exit 1; }
    export DISPLAY=:$num
fi

# The build's prefix, made on first use by any program run in it; then the demo's own copy of it.
base=$root/build/win32/wine/prefix
"$run" "$bin/zdriver.exe" face-screen >/dev/null 2>&1 || true
prefix=$out/prefix
rm -rf "$out"
mkdir -p "$out"
cp -a "$base/." "$prefix/"
export ZEPHRA_WINEPREFIX=$prefix WINEPREFIX=$prefix

cleanup() {
    [ -n "${setup_pid:-}" ] && kill "$setup_pid" 2>/dev/null || true
    # Wine's desktop holds the display until the prefix's server ends.
    timeout 20 wineserver -k 2>/dev/null || true
    [ "$headless" = 1 ] && kill "$xvfb_pid" 2>/dev/null || true
    if [ "${ZEPHRA_KEEP_PREFIX:-0}" = 1 ]; then
        echo "demo: the Wine prefix is kept at $prefix"
    else
        rm -rf "$prefix" "$prefix.lock"
    fi
}
trap cleanup EXIT

driver() { "$run" "$bin/zdriver.exe" "$@"; }
# shot NAME: the Windows path of the screenshot build/win32/demo/NAME.png (Z: is the Unix root).
shot() {
    local file=$out/$1.png
    echo "Z:${file//\//\\}"
}

echo "demo: setup.exe on the sample package (locale $LC_ALL, display $DISPLAY)"
"$run" "$bin/setup.exe" &
setup_pid=$!

if [ "$headless" = 0 ]; then
    echo "demo: the installer is up; install the game, then close it to see what was installed"
    wait "$setup_pid" || true
    setup_pid=
else
    step() { # what, zdriver commands...
        local what=$1
        shift
        driver "$@" >/dev/null || { echo "demo: cannot $what (screen: $(driver face-screen 2>/dev/null))" >&2; exit 1; }
        echo "demo: $what"
    }
    step "see the notice box" wait Notice 120 -- screenshot "$(shot 1-notice)" Notice -- close Notice
    step "see the start screen" face-wait "$(id IDC_FACE_INSTALL)" 60 -- screenshot "$(shot 2-start)" @host
    step "open the install form" face-click "$(id IDC_FACE_INSTALL)" -- face-filled "$(id IDC_FACE_DIR_EDIT)" 60 \
        -- face-filled "$(id IDC_FACE_FONT_LIST)" 60 -- screenshot "$(shot 3-form)" @host
    # One process from the click on: the sample installs in about a second.
    step "start the installation" face-click "$(id IDC_FACE_START_INSTALL)" \
        -- face-wait "$(id IDC_FACE_CANCEL),$(id IDC_FACE_RESULT_BACK)" 60 -- screenshot "$(shot 4-progress)" @host
    step "see the result" face-wait "$(id IDC_FACE_RESULT_BACK)" 600 -- screenshot "$(shot 5-result)" @host
    step "see the start screen of an installed game" face-click "$(id IDC_FACE_RESULT_BACK)" \
        -- face-wait "$(id IDC_FACE_PLAY)" 60 -- screenshot "$(shot 6-installed)" @host
    step "leave the installer" face-click "$(id IDC_FACE_EXIT)"
    status=0
    wait "$setup_pid" || status=$?
    setup_pid=
    echo "demo: the installer ended with status $status"
fi

echo
echo "== What was installed"
data_dir=$(wine reg query "$user_key" /v DataDir 2>/dev/null | tr -d '\r' | sed -n 's/.*DataDir[[:space:]]*REG_SZ[[:space:]]*//p')
if [ -z "$data_dir" ]; then
    echo "nothing: no installation record under $user_key"
else
    unix_dir=$(winepath -u "$data_dir" 2>/dev/null | tr -d '\r')
    echo "files in $data_dir:"
    (cd "$unix_dir" && find . -type f -printf '%12s  %P\n' | sort -k2)
    echo
    echo "registry record:"
    for key in "$user_key" "$machine_key"; do
        wine reg query "$key" 2>/dev/null | tr -d '\r' | sed '/^$/d; s/^/  /'
    done
    echo
    echo "Start-menu shortcut:"
    driver link "$shortcut" | sed 's/^/  /' || echo "  none: $shortcut.lnk is not in the Programs folder"
fi
if compgen -G "$out/*.png" >/dev/null; then
    echo
    echo "== Screenshots in $out"
    for file in "$out"/*.png; do
        echo "  $(basename "$file")"
    done
fi
