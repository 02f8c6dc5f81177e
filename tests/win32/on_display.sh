#!/bin/sh
# Runs a Windows program under wine on an X display of its own (Xvfb), in the given wine
# prefix, made on first use; the prefix's wine processes are ended afterwards.
#   on_display.sh PREFIX WINE PROGRAM [ARGUMENTS...]
set -eu
prefix=$1
wine=$2
shift 2
wineserver="$(dirname "$wine")/wineserver"
[ -x "$wineserver" ] || wineserver=wineserver

work=$(mktemp -d)
server=""
manager=""
cleanup() {
    WINEPREFIX="$prefix" "$wineserver" -k 2>/dev/null || true
    [ -n "$manager" ] && kill "$manager" 2>/dev/null || true
    [ -n "$server" ] && kill "$server" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
server=$!
i=0
while [ ! -s "$work/display" ]; do
    i=$((i + 1))
    if [ "$i" -gt 100 ] || ! kill -0 "$server" 2>/dev/null; then
        echo "Xvfb 無法啟動：" >&2
        cat "$work/xvfb.log" >&2
        exit 1
    fi
    sleep 0.1
done
export DISPLAY=":$(cat "$work/display")" WINEPREFIX="$prefix" WINEDEBUG=-all
# A window manager, without which wine waits two seconds for every window it hides.
if command -v openbox >/dev/null 2>&1; then
    openbox >"$work/openbox.log" 2>&1 &
    manager=$!
fi
mkdir -p "$prefix"
[ -f "$prefix/system.reg" ] || "$wine" wineboot --init >/dev/null 2>&1
"$wine" "$@"
