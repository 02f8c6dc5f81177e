#!/bin/sh
# Takes a picture of the window under a virtual X server, for the README.
#   scripts/screenshot.sh [BUILD_DIR] [OUTPUT_PNG]
# Needs xvfb, x11-apps and imagemagick; with openbox the picture has the window's title bar.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build/release"}
output=${2:-"$root/docs/window.png"}
program="$build/app/qxgpx"

if [ ! -x "$program" ]; then
    echo "找不到 $program:請先建置程式" >&2
    exit 1
fi
for tool in Xvfb xwd convert; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "缺少 $tool:請執行 apt-get install xvfb x11-apps imagemagick" >&2
        exit 1
    fi
done

# A display number that no other X server holds.
display=99
while [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done

work=$(mktemp -d)
Xvfb ":$display" -screen 0 640x360x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
app=""
manager=""
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null || true
    [ -n "$manager" ] && kill "$manager" 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

tries=0
until [ -e "/tmp/.X11-unix/X$display" ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 50 ]; then
        echo "Xvfb 無法啟動:" >&2
        cat "$work/xvfb.log" >&2
        exit 1
    fi
    sleep 0.1
done

if command -v openbox >/dev/null 2>&1; then
    # Openbox shows minimize and maximize buttons even to a window that asks for neither (it
    # ignores that part of the Motif hints by design); its title bar is set to what desktops
    # that honour the hints show: icon, title and close.
    cat >"$work/rc.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <theme><titleLayout>NLC</titleLayout></theme>
</openbox_config>
XML
    DISPLAY=":$display" openbox --config-file "$work/rc.xml" >"$work/openbox.log" 2>&1 &
    manager=$!
    sleep 1
fi

DISPLAY=":$display" QT_QPA_PLATFORM=xcb "$program" &
app=$!
sleep 2

# The black root window around the window is cut away.
mkdir -p "$(dirname "$output")"
DISPLAY=":$display" xwd -root -silent >"$work/screen.xwd"
convert "xwd:$work/screen.xwd" -bordercolor black -border 1 -trim +repage "png:$output"
echo "$output"
