#!/bin/sh
# Converts the same generated log with qxgpx-convert.exe -j 1 and with qxgpx.exe, under wine
# on an X display of its own (Xvfb, openbox), several times each, and prints the best
# wall-clock time of each whole program, the window's start and its run from the press of
# 開始轉換 to its end, and their ratios to the command line.
#   bench/window/compare_windows.sh [WINDOWS_BUILD_DIR] [GENLOG] [ROWS] [RUNS]
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-"$root/build/windows"}" && pwd)
genlog=${2:-"$root/build/release/bench/qxgpx-genlog"}
rows=${3:-1000000}
runs=${4:-5}

for program in cli/qxgpx-convert.exe win32/qxgpx.exe bench/window/windows/qxgpx-win32-window-bench.exe; do
    if [ ! -f "$build/$program" ]; then
        echo "找不到 $build/$program：請先建置 windows 預設組態" >&2
        exit 1
    fi
done
[ -x "$genlog" ] || { echo "找不到 $genlog：請先建置 release 預設組態" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$genlog" --rows "$rows" --output "$work/log.csv"

"$root/tests/win32/on_display.sh" "$build/wine-prefix-display" /usr/lib/wine/wine64 sh -c '
    build=$1 work=$2 runs=$3
    # Wine shows the root of the build machine as drive Z:.
    log="Z:$work/log.csv"
    seconds() {
        start=$(date +%s.%N)
        "$@" >"$work/out" || { echo "失敗（$?）：$*" >&2; exit 1; }
        end=$(date +%s.%N)
        awk -v start="$start" -v end="$end" "BEGIN { printf \"%.3f\n\", end - start }"
    }
    # Wine started once, so that no run pays for starting the wine server.
    "$WINE" "$build/cli/qxgpx-convert.exe" --version >/dev/null
    i=0
    while [ "$i" -lt "$runs" ]; do
        rm -f "$work"/*.gpx
        echo "version $(seconds "$WINE" "$build/cli/qxgpx-convert.exe" --version)"
        echo "cli $(seconds "$WINE" "$build/cli/qxgpx-convert.exe" -q -j 1 "$log" -o "Z:$work/cli.gpx")"
        seconds "$WINE" "$build/bench/window/windows/qxgpx-win32-window-bench.exe" \
            "$build/win32/qxgpx.exe" "$log" "Z:$work/window.gpx" >/dev/null || exit 1
        echo "window $(cat "$work/out")"
        cmp -s "$work/cli.gpx" "$work/window.gpx" || { echo "視窗與 qxgpx-convert 寫出的 GPX 不同" >&2; exit 1; }
        i=$((i + 1))
    done
' compare "$build" "$work" "$runs" | tr -d '\r' >"$work/times"

best() { sort -n | head -n 1; }
cli=$(awk '$1 == "cli" { print $2 }' "$work/times" | best)
up=$(awk '$1 == "window" { print $2 }' "$work/times" | best)
run=$(awk '$1 == "window" { print $3 }' "$work/times" | best)
whole=$(awk '$1 == "window" { print $4 }' "$work/times" | best)
printf 'log: %s rows, %s bytes; best of %s runs, under wine\n' "$rows" "$(stat -c %s "$work/log.csv")" "$runs"
printf 'qxgpx-convert.exe --version (wine and a program start): %.3f s\n' \
    "$(awk '$1 == "version" { print $2 }' "$work/times" | best)"
printf 'qxgpx-convert.exe -j 1, whole program:  %.3f s\n' "$cli"
printf 'qxgpx.exe, until its window is up:      %.3f s\n' "$up"
printf 'qxgpx.exe, the run from the press:      %.3f s\n' "$run"
printf 'qxgpx.exe, whole program:               %.3f s\n' "$whole"
awk -v cli="$cli" -v run="$run" -v whole="$whole" 'BEGIN {
    printf "ratio the run / -j 1:                   %.2f\n", run / cli
    printf "ratio whole program / -j 1:             %.2f\n", whole / cli
}'
