#!/bin/sh
# Runs a command on an X display of its own (Xvfb, with the openbox window manager) and with
# a wine prefix of its own, made on first use with 新細明體 stood in for; the prefix's wine
# processes are ended afterwards.
#   [QXGPX_WINE_DPI=144] on_display.sh PREFIX WINE COMMAND [ARGUMENTS...]
# The command finds the display in DISPLAY, the prefix in WINEPREFIX and wine in WINE.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
prefix=$1
export WINE="$2"
shift 2
wineserver="$(dirname "$WINE")/wineserver"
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

. "$here/../../scripts/virtual_display.sh"
start_display 1024x768x24
export WINEPREFIX="$prefix" WINEDEBUG=-all
# Wine names files in the locale's character set: the tests' Chinese file names need UTF-8.
export LC_ALL=C.UTF-8
# A window manager, without which wine waits two seconds for every window it hides.
start_window_manager

mkdir -p "$prefix"
if [ ! -f "$prefix/ming-font.reg" ]; then
    [ -f "$prefix/system.reg" ] || "$WINE" wineboot --init >/dev/null 2>&1
    # regedit reads Unicode files in UTF-16.
    iconv -f UTF-8 -t UTF-16 "$here/ming_font.reg" >"$prefix/ming-font.reg.new"
    "$WINE" regedit /S "Z:$prefix/ming-font.reg.new"
    "$wineserver" -w
    mv "$prefix/ming-font.reg.new" "$prefix/ming-font.reg"
fi
# QXGPX_WINE_DPI, when set, is the prefix's screen density (its own prefix, then: wine reads it
# at start).
if [ -n "${QXGPX_WINE_DPI:-}" ] && [ ! -f "$prefix/dpi-$QXGPX_WINE_DPI" ]; then
    "$WINE" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD \
        /d "$QXGPX_WINE_DPI" /f >/dev/null
    "$wineserver" -w
    touch "$prefix/dpi-$QXGPX_WINE_DPI"
fi
"$@"
