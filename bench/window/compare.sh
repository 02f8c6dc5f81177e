#!/bin/sh
# Converts the same generated log with qxgpx-convert and from the window, several times each,
# the window on a real X display (Xvfb with the openbox window manager) and offscreen, and
# prints the best wall-clock time of each whole program, and of the window's run from the press
# of Convert to its end, and their ratios to the command line on one thread (-j 1), as the
# window converts; the command line's default is shown beside.
#   bench/window/compare.sh [BUILD_DIR] [ROWS] [RUNS]
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-"$root/build/release"}
rows=${2:-1000000}
runs=${3:-5}

for program in bench/qxgpx-genlog cli/qxgpx-convert bench/window/qxgpx-window-bench; do
    if [ ! -x "$build/$program" ]; then
        echo "找不到 $build/$program：請先建置" >&2
        exit 1
    fi
done
for tool in Xvfb openbox; do
    if ! command -v "$tool" >/dev/null; then
        echo "需要 $tool：apt-get install xvfb openbox" >&2
        exit 1
    fi
done

work=$(mktemp -d)
server=""
manager=""
cleanup() {
    [ -n "$manager" ] && kill "$manager" 2>/dev/null
    [ -n "$server" ] && kill "$server" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# A display of its own, its number chosen by the server, and a window manager on it.
. "$root/scripts/virtual_display.sh"
start_display 1280x1024x24
display=$DISPLAY
start_window_manager
sleep 1

mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
log="$work/log.csv"
"$build/bench/qxgpx-genlog" --rows "$rows" --output "$log"

# Prints the seconds a command takes, whole process; the command's own output goes to $work/out.
seconds() {
    start=$(date +%s.%N)
    "$@" >"$work/out"
    end=$(date +%s.%N)
    awk -v start="$start" -v end="$end" 'BEGIN { printf "%.3f\n", end - start }'
}

best() {
    sort -n | head -n 1
}

window() {
    env DISPLAY="$display" QT_QPA_PLATFORM=xcb "$build/bench/window/qxgpx-window-bench" "$@"
}

cli_times=""
default_times=""
x_times=""
x_inner=""
offscreen_times=""
i=0
while [ "$i" -lt "$runs" ]; do
    # Every run writes a new target, so that no run pays for flushing a replaced one to disk.
    rm -f "$work"/*.gpx
    cli_times="$cli_times$(seconds "$build/cli/qxgpx-convert" -q -f -j 1 "$log" -o "$work/cli.gpx")
"
    default_times="$default_times$(seconds "$build/cli/qxgpx-convert" -q -f "$log" -o "$work/default.gpx")
"
    x_times="$x_times$(seconds window "$log" "$work/window.gpx")
"
    x_inner="$x_inner$(cat "$work/out")
"
    offscreen_times="$offscreen_times$(seconds env QT_QPA_PLATFORM=offscreen \
        "$build/bench/window/qxgpx-window-bench" "$log" "$work/offscreen.gpx")
"
    i=$((i + 1))
done

for written in default window offscreen; do
    if ! cmp -s "$work/cli.gpx" "$work/$written.gpx"; then
        echo "視窗與 qxgpx-convert 寫出的 GPX 不同" >&2
        exit 1
    fi
done

cli=$(printf '%s' "$cli_times" | best)
default=$(printf '%s' "$default_times" | best)
x=$(printf '%s' "$x_times" | best)
inner=$(printf '%s' "$x_inner" | best)
offscreen=$(printf '%s' "$offscreen_times" | best)
size=$(stat -c %s "$log")
printf 'log: %s rows, %s bytes; best of %s runs\n' "$rows" "$size" "$runs"
printf 'qxgpx-convert -j 1, whole program:         %.3f s\n' "$cli"
printf 'qxgpx-convert (default jobs), whole program: %.3f s\n' "$default"
printf 'window on X (Xvfb, openbox), whole program: %.3f s\n' "$x"
printf 'window on X, the run alone:                %.3f s\n' "$inner"
printf 'window offscreen, whole program:           %.3f s\n' "$offscreen"
awk -v x="$x" -v o="$offscreen" -v cli="$cli" -v run="$inner" 'BEGIN {
    printf "ratio window on X, the run alone / -j 1:   %.2f\n", run / cli
    printf "ratio window on X / command line -j 1:      %.2f\n", x / cli
    printf "ratio window offscreen / command line -j 1: %.2f\n", o / cli
}'
