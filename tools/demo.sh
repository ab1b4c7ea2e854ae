#!/usr/bin/env bash
# The installer as a user meets it: setup.exe starts zephra.exe on a package under Wine (./dev demo builds first).
#
# - The package is build/win32/bin/game.pkg when the build made one (the sample game), else the minimal package
#   build/win32/bin/minimal.pkg; the movie is build/win32/bin/zephra.movie, or an empty stand-in.
# - With a display, the window stays up for you; the demo ends when you close it.
# - Without one, it runs on a private Xvfb, answers the notice box, photographs the screen and closes the host.
# Screenshots go to build/win32/demo/. ZEPHRA_DEMO_LOCALE picks the system locale (default zh_TW.UTF-8).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bin=$root/build/win32/bin
out=$root/build/win32/demo
run=$root/tools/wine-run
mkdir -p "$out"

for program in setup.exe zephra.exe zdriver.exe; do
    [ -f "$bin/$program" ] || { echo "demo: $bin/$program is missing; run ./dev demo or ./dev build" >&2; exit 1; }
done
package=$bin/game.pkg
[ -f "$package" ] || package=$bin/minimal.pkg
movie=$bin/zephra.movie
if [ ! -f "$movie" ]; then
    movie=$out/zephra.movie
    : >"$movie"
fi

export LC_ALL=${ZEPHRA_DEMO_LOCALE:-zh_TW.UTF-8}
export WINEPREFIX=$root/build/win32/wine/prefix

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

cleanup() {
    [ -n "${setup_pid:-}" ] && kill "$setup_pid" 2>/dev/null || true
    if [ "$headless" = 1 ]; then
        # Wine's desktop holds the display until the prefix's server ends.
        timeout 20 wineserver -w 2>/dev/null || true
        kill "$xvfb_pid" 2>/dev/null || true
    fi
}
trap cleanup EXIT

driver() { "$run" "$bin/zdriver.exe" "$@"; }
# Wine's paths for the host: Z: is the Unix root.
winpath() { echo "Z:${1//\//\\}"; }

echo "demo: setup.exe --package $(basename "$package") (locale $LC_ALL, display $DISPLAY)"
"$run" "$bin/setup.exe" --package "$(winpath "$package")" --movie "$(winpath "$movie")" &
setup_pid=$!

if ! driver wait Notice 60 >/dev/null; then
    echo "demo: the host did not come up" >&2
    exit 1
fi
driver screenshot "$(winpath "$out/notice.png")" >/dev/null
echo "demo: the notice box: $out/notice.png"

if [ "$headless" = 0 ]; then
    driver wait @host 600 >/dev/null || true
    sleep 1
    driver screenshot "$(winpath "$out/host.png")" >/dev/null && echo "demo: the host window: $out/host.png"
    echo "demo: close the window to end the demo"
    wait "$setup_pid" || true
    setup_pid=
    exit 0
fi

driver close Notice
driver wait @host 30 >/dev/null
sleep 1
driver screenshot "$(winpath "$out/host.png")" >/dev/null
echo "demo: the host window: $out/host.png"
driver close @host
wait "$setup_pid" && status=0 || status=$?
setup_pid=
echo "demo: the host ended with status $status"
