#!/usr/bin/env bash
# Installation speed of the host under Wine against `zpack.exe extract` of the same package under Wine.
# The package is made once from make_tree.sh's game-like tree and kept in build/bench/. install_bench.exe runs
# the real host and install worker in its own process with the shipped face in the movie control and times one
# installation from startinstall to the face showing installComplete (extraction, font patch, uninstaller copy,
# shortcut, record, every notification through the face); zpack.exe extract is started and timed by
# install_bench.exe too, from inside Wine, less the median time that zpack.exe takes to start and end doing
# nothing. Both run in a Wine prefix of the benchmark's own, by turns, into a fresh folder each time. Then the
# installation as the player runs it: setup.exe with the shipped face, a replay script answering its screens
# (ZEPHRA_MOVIE_SCRIPT) and install_bench.exe pressing OK in the notice box, timed as a whole process, by turns
# with an NSIS installer of the same tree (zlib, the same shortcut and registry values) run silently into a fresh
# folder, and by turns with setup.exe /S, unattended as NSIS /S is. Both pay the same for Wine: the prefix's server and services are kept up for the whole comparison and
# its desktop is up before either clock starts, so neither pays Wine's start-up. The last lines:
#   install_overhead: X                     installation with the face / zpack extract time
#   install_notification_us: X              one worker notification: (installation - zpack extract) / their count
#   install_send_floor_us: X                the least one can cost here: a bare cross-thread SendMessage round trip
#   install_vs_nsis: X                      NSIS installer's median seconds / setup.exe's, whole processes
#   install_vs_nsis_ui: X                   the same with NSIS's progress page shown
#   install_quiet_vs_nsis: X                NSIS /S against setup.exe /S: both unattended, no window
#   install_notifications_max_per_entry: N  most worker notifications for one entry
#   install_peak_mb: X                      peak working set of the installing process, face included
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
EOF
    # The tree's game.exe is text without a font field: nothing for the font patch.
    "$native/zpack" build --strings "$work/install-strings.txt" --files "$tree" -o "$package.tmp" \
        --allow-missing 109 >/dev/null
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
# The server stays up between the runs, and with it Wine's services: otherwise a run that follows a pause (the
# removal and sync of the last run's files) would pay their start-up again, whichever installer it times.
WINEPREFIX=$ZEPHRA_WINEPREFIX wineserver -k 2>/dev/null || true
WINEPREFIX=$ZEPHRA_WINEPREFIX wineserver -p
: >"$work/install.runs"
: >"$work/zpack.runs"
: >"$work/start.runs"
: >"$work/floor.runs"
for _ in $(seq "$runs"); do
    fresh_out
    bench --face "$wine_package" "$wine_out\\Game" zh-tw >"$work/install.txt" ||
        { echo "bench: the installation failed:" >&2; cat "$work/install-bench.err" >&2; exit 1; }
    seconds <"$work/install.txt" >>"$work/install.runs"

    fresh_out
    bench --run "\"$zpack_exe\" extract \"$wine_package\" \"$wine_out\\Game\" --language traditional" >"$work/zpack.txt" ||
        { echo "bench: zpack extract failed:" >&2; cat "$work/install-bench.err" >&2; exit 1; }
    seconds <"$work/zpack.txt" >>"$work/zpack.runs"
    bench --run "\"$zpack_exe\"" | seconds >>"$work/start.runs" || true
    bench --send-floor | awk '$1 == "send_floor_us" { print $2 }' >>"$work/floor.runs" || true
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
printf '%-34s %9s\n' "installation with the face" "$t_install"
printf '%-34s %9s\n' "zpack.exe extract, whole process" "$t_zpack_raw"
printf '%-34s %9s\n' "zpack.exe start and end alone" "$t_start"
printf '%-34s %9s\n' "zpack.exe extract, net" "$t_zpack"
printf 'notifications: %s in all: %s file announcements, %s file percentages, %s overall percentages\n' \
    "$(($(value entries) + $(value file_progress) + $(value total_progress)))" \
    "$(value entries)" "$(value file_progress)" "$(value total_progress)"
printf 'memory: peak working set %s MB before the installation, %s MB at its end\n' \
    "$(value baseline_mb)" "$(value peak_mb)"
notifications=$(($(value entries) + $(value file_progress) + $(value total_progress)))
notification_us=$(awk -v a="$t_install" -v b="$t_zpack" -v n="$notifications" 'BEGIN { printf "%.0f", (a - b) * 1e6 / n }')

# --- The whole process as the player runs it, against NSIS ---
setup_dir=$work/setup
mkdir -p "$setup_dir"
cp "$win32/setup.exe" "$win32/zephra.exe" "$win32/zephra.movie" "$setup_dir/"
cp "$package" "$setup_dir/game.pkg"
printf '%s\n' "set _root.my_win.content.m_txtInstallDir.text = $wine_out\\Game" \
    "set _root.my_win.content.m_cboLang.selectedItem.data = zh-tw" "command startinstall" \
    "wait installComplete 600" "command exit" >"$work/replay.txt"
setup_once() {
    fresh_out
    ZEPHRA_MOVIE_SCRIPT=$(wine_path "$work/replay.txt") \
        bench --run "\"$(wine_path "$setup_dir/setup.exe")\"" --answer-notice | seconds
    [ -f "$out/Game/game.exe" ] || echo "bench: setup.exe did not install the game" >&2
}

nsis_exe=
nsis_ui_exe=
if command -v makensis >/dev/null; then
    # The same tree (the traditional variant's files), zlib, the same shortcut and registry values; once silent (the
    # figure install_vs_nsis) and once as a player sees it, its progress page shown and closed when done, each file
    # reported to the page as our face is told of each (install_vs_nsis_ui).
    nsis_script() { # output, the lines that make it silent or shown
        local output=$1
        shift
        printf '%s\n' 'Unicode true' 'SetCompressor zlib' 'Name "Zephra Bench NSIS"' \
            "OutFile \"$output\"" 'InstallDir "C:\Zephra Bench NSIS"' 'RequestExecutionLevel user' \
            "$@" 'Section' '  SetOutPath "$INSTDIR"' "  File /r /x *.chs \"$tree/*\"" \
            '  CreateShortCut "$SMPROGRAMS\Zephra Bench NSIS.lnk" "$INSTDIR\game.exe"' \
            '  WriteRegStr HKCU "Software\Zephra Bench\NSIS" "DataDir" "$INSTDIR"' \
            '  WriteRegStr HKLM "Software\Microsoft\Windows\CurrentVersion\Uninstall\Zephra Bench NSIS" "DisplayName" "Zephra Bench NSIS"' \
            '  WriteRegStr HKLM "Software\Microsoft\Windows\CurrentVersion\Uninstall\Zephra Bench NSIS" "UninstallString" "$INSTDIR\uninstall.exe"' \
            '  WriteUninstaller "$INSTDIR\uninstall.exe"' 'SectionEnd' 'Section "Uninstall"' '  RMDir /r "$INSTDIR"' \
            'SectionEnd'
    }
    nsis_script "$work/nsis-setup.exe" 'SilentInstall silent' >"$work/install.nsi"
    nsis_script "$work/nsis-ui-setup.exe" 'Page instfiles' 'AutoCloseWindow true' >"$work/install-ui.nsi"
    for pair in install:nsis-setup.exe install-ui:nsis-ui-setup.exe; do
        script=$work/${pair%%:*}.nsi
        exe=$work/${pair#*:}
        if [ ! -f "$exe" ] || [ "$package" -nt "$exe" ] || [ "$script" -nt "$exe" ]; then
            makensis -V1 "$script" >&2
        fi
    done
    nsis_exe=$(wine_path "$work/nsis-setup.exe")
    nsis_ui_exe=$(wine_path "$work/nsis-ui-setup.exe")
else
    echo "bench: makensis is missing (tools/setup-deps.sh installs nsis); no NSIS comparison" >&2
fi
nsis_once() { # installer, options before /D
    fresh_out
    bench --run "\"$1\" $2 /D=$wine_out\\NSIS" | seconds
    [ -f "$out/NSIS/game.exe" ] || echo "bench: the NSIS installer did not install the game" >&2
}

: >"$work/setup.runs"
: >"$work/quiet.runs"
: >"$work/nsis.runs"
: >"$work/nsis-ui.runs"
# Ours unattended, as NSIS /S is run: setup.exe /S, no window, the same package and variant.
quiet_once() {
    fresh_out
    bench --run "\"$(wine_path "$setup_dir/setup.exe")\" /S /LANG=traditional /D=$wine_out\\Game" | seconds
    [ -f "$out/Game/game.exe" ] || echo "bench: setup.exe /S did not install the game" >&2
}
for _ in $(seq "$runs"); do
    setup_once >>"$work/setup.runs"
    quiet_once >>"$work/quiet.runs"
    if [ -n "$nsis_exe" ]; then
        nsis_once "$nsis_exe" /S >>"$work/nsis.runs"
        nsis_once "$nsis_ui_exe" "" >>"$work/nsis-ui.runs"
    fi
done
t_setup=$(median <"$work/setup.runs")
t_quiet=$(median <"$work/quiet.runs")
t_nsis=
t_nsis_ui=
if [ -s "$work/nsis.runs" ]; then t_nsis=$(median <"$work/nsis.runs"); fi
if [ -s "$work/nsis-ui.runs" ]; then t_nsis_ui=$(median <"$work/nsis-ui.runs"); fi
printf '%-34s %9s\n' "setup.exe with the face, whole" "${t_setup:-n/a}"
printf '%-34s %9s\n' "setup.exe /S, whole process" "${t_quiet:-n/a}"
printf '%-34s %9s\n' "NSIS installer /S, whole process" "${t_nsis:-n/a}"
printf '%-34s %9s\n' "NSIS installer, its progress page" "${t_nsis_ui:-n/a}"
printf 'per notification: %s us (installation less zpack extract, over %s notifications)\n' "$notification_us" \
    "$notifications"

echo "install_overhead: $(awk -v a="$t_install" -v b="$t_zpack" 'BEGIN { printf "%.2f", a / b }')"
echo "install_notification_us: $notification_us"
if [ -s "$work/floor.runs" ]; then echo "install_send_floor_us: $(median <"$work/floor.runs")"; fi
if [ -n "$t_nsis" ] && [ -n "$t_setup" ]; then
    echo "install_vs_nsis: $(awk -v a="$t_nsis" -v b="$t_setup" 'BEGIN { printf "%.2f", a / b }')"
fi
if [ -n "$t_nsis" ] && [ -n "$t_quiet" ]; then
    echo "install_quiet_vs_nsis: $(awk -v a="$t_nsis" -v b="$t_quiet" 'BEGIN { printf "%.2f", a / b }')"
fi
if [ -n "$t_nsis_ui" ] && [ -n "$t_setup" ]; then
    echo "install_vs_nsis_ui: $(awk -v a="$t_nsis_ui" -v b="$t_setup" 'BEGIN { printf "%.2f", a / b }')"
fi
echo "install_notifications_max_per_entry: $(value max_per_entry)"
echo "install_peak_mb: $(value peak_mb)"
