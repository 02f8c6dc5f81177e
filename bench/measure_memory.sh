#!/bin/sh
# Converts generated logs of 1,000,000 and 10,000,000 rows with qxgpx-convert at each -j of
# JOBS (1 2 4 8 unless told) and prints the source size, the wall time, the throughput and the
# peak memory of the whole process.
# Usage: [JOBS="1 4"] bench/measure_memory.sh BUILD_DIR
set -eu

if [ $# -ne 1 ]; then
    echo "用法：$0 BUILD_DIR" >&2
    exit 2
fi
build=$1
scratch=memory
. "$(dirname "$0")/programs.sh"

for rows in 1000000 10000000; do
    source=$folder/log-$rows.csv
    target=$folder/log-$rows.gpx
    "$genlog" -n "$rows" -s 1 -o "$source"
    bytes=$(stat -c %s "$source")
    for jobs in ${JOBS:-1 2 4 8}; do
        # GNU time gives the peak memory; its wall time has only hundredths of a second.
        started=$(date +%s%N)
        if ! /usr/bin/time -v -o "$folder/time.txt" "$convert" -q -f -j "$jobs" "$source" -o "$target"; then
            echo "qxgpx-convert 轉換 $source 失敗。" >&2
            exit 1
        fi
        ended=$(date +%s%N)
        seconds=$(awk -v a="$started" -v b="$ended" 'BEGIN { printf "%.3f", (b - a) / 1e9 }')
        rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$folder/time.txt")
        rate=$(awk -v b="$bytes" -v s="$seconds" 'BEGIN { if (s > 0) printf "%.1f", b / s / 1e6; else print "-" }')
        echo "$rows 列，-j $jobs：來源 $bytes 位元組，$seconds 秒，$rate MB/s，最大常駐記憶體 $rss KB"
        rm -f "$target"
    done
    rm -f "$source"
done
