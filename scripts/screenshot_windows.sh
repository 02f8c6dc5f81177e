#!/bin/sh
# Takes a picture of qxgpx.exe under wine on a virtual X server, for the README.
#   scripts/screenshot_windows.sh [BUILD_DIR] [OUTPUT_PNG]
# Needs the windows preset built, wine64, xvfb, openbox, x11-apps and imagemagick.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-"$root/build/windows"}" && pwd)
output=${2:-"$root/docs/window-windows.png"}
program="$build/win32/qxgpx.exe"

if [ ! -f "$program" ]; then
    echo "找不到 $program：請先建置 windows 預設組態" >&2
    exit 1
fi
for tool in Xvfb openbox xwd convert /usr/lib/wine/wine64; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "缺少 $tool：請執行 apt-get install wine64 xvfb openbox x11-apps imagemagick" >&2
        exit 1
    fi
done
mkdir -p "$(dirname "$output")"
output=$(cd "$(dirname "$output")" && pwd)/$(basename "$output")

# The black root window around the window is cut away.
"$root/tests/win32/on_display.sh" "$build/wine-prefix-display" /usr/lib/wine/wine64 sh -c '
    "$WINE" "$1" &
    sleep 4
    xwd -root -silent >"$2.xwd"
    convert "xwd:$2.xwd" -bordercolor black -border 1 -trim +repage "png:$2"
    rm -f "$2.xwd"
' screenshot "$program" "$output"
echo "$output"
