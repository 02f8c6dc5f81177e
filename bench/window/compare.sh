#!/bin/sh
# Converts the same generated log with qxgpx-convert and from the window (offscreen), several
# times each, and prints the best wall-clock time of each whole program and their ratio.
#   bench/window/compare.sh [BUILD_DIR] [ROWS] [RUNS]
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-"$root/build/release"}
rows=${2:-1000000}
runs=${3:-5}

for program in bench/qxgpx-genlog cli/qxgpx-convert bench/window/qxgpx-window-bench; do
    if [ ! -x "$build/$program" ]; then
        echo "找不到 $build/$program:請先建置" >&2
        exit 1
    fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
log="$work/log.csv"
"$build/bench/qxgpx-genlog" --rows "$rows" --output "$log"

# Prints the seconds a command takes, whole process.
seconds() {
    start=$(date +%s.%N)
    "$@" >/dev/null
    end=$(date +%s.%N)
    awk -v start="$start" -v end="$end" 'BEGIN { printf "%.3f\n", end - start }'
}

best() {
    sort -n | head -n 1
}

cli_times=""
window_times=""
inner_times=""
i=0
while [ "$i" -lt "$runs" ]; do
    cli_times="$cli_times$(seconds "$build/cli/qxgpx-convert" -q -f "$log" -o "$work/cli.gpx")
"
    window_times="$window_times$(seconds "$build/bench/window/qxgpx-window-bench" "$log" "$work/window.gpx")
"
    inner_times="$inner_times$("$build/bench/window/qxgpx-window-bench" "$log" "$work/window.gpx")
"
    i=$((i + 1))
done

if ! cmp -s "$work/cli.gpx" "$work/window.gpx"; then
    echo "兩者寫出的 GPX 不同" >&2
    exit 1
fi

cli=$(printf '%s' "$cli_times" | best)
window=$(printf '%s' "$window_times" | best)
inner=$(printf '%s' "$inner_times" | best)
size=$(stat -c %s "$log")
printf 'log: %s rows, %s bytes; best of %s runs\n' "$rows" "$size" "$runs"
printf 'qxgpx-convert, whole program:        %.3f s\n' "$cli"
printf 'window offscreen, whole program:     %.3f s\n' "$window"
printf 'window offscreen, the run alone:     %.3f s\n' "$inner"
awk -v window="$window" -v cli="$cli" 'BEGIN { printf "ratio window / command line:         %.2f\n", window / cli }'
