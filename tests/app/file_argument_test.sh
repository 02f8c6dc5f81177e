#!/bin/sh
# qxgpx started with a file, as "Open with" and the desktop entry's %f start it, on an X
# display of its own (Xvfb): the window shows, converts nothing until Alt+C, then
# writes beside the file what qxgpx-convert writes for it, and Alt+X ends it with status 0.
#   file_argument_test.sh QXGPX QXGPX_CONVERT LOG
set -eu
here=$(cd "$(dirname "$0")" && pwd)
program=$1 convert=$2 log=$3

work=$(mktemp -d)
server=""
app=""
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null || true
    [ -n "$server" ] && kill "$server" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
fail() {
    echo "$1" >&2
    exit 1
}

. "$here/../../scripts/virtual_display.sh"
# No window manager: one started beside the program may miss the window's first mapping; the
# focus its access keys need is given by xdotool itself.
start_display 800x600x24

folder="$work/我的 旅行"
mkdir "$folder"
cp "$log" "$folder/來源 一.csv"
env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8 "$program" "$folder/來源 一.csv" \
    >"$work/out" 2>"$work/err" &
app=$!

# Guards against a window that never shows or a run that never ends, far above what a loaded
# machine takes.
window=$(timeout 120 xdotool search --sync --onlyvisible --name 'GPS資料轉檔' | head -n 1) ||
    fail "the window did not show: $(cat "$work/err")"
[ -n "$window" ] || fail "the window did not show: $(cat "$work/err")"
[ ! -e "$folder/來源 一.gpx" ] || fail "converted before Convert was pressed"

xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers alt+c
tries=0
until [ -e "$folder/來源 一.gpx" ]; do
    tries=$((tries + 1))
    [ "$tries" -le 1200 ] || fail "no 來源 一.gpx after Alt+C: $(ls "$folder")"
    kill -0 "$app" 2>/dev/null || fail "the window ended: $(cat "$work/err")"
    sleep 0.1
done
"$convert" -q -o "$work/命令列.gpx" "$folder/來源 一.csv"
# The target takes its place whole, by a rename, once the run has written it out.
cmp "$folder/來源 一.gpx" "$work/命令列.gpx" || fail "the window wrote other bytes than qxgpx-convert"
[ "$(ls "$folder" | wc -l)" = 2 ] || fail "more than the source and its target: $(ls "$folder")"

xdotool key --clearmodifiers alt+x
status=0
wait "$app" || status=$?
app=""
[ "$status" = 0 ] || fail "Alt+X: exit status $status: $(cat "$work/err")"
