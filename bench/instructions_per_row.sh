#!/bin/sh
# Counts the instructions the engine spends on a row, one thread, memory to memory, with and
# without the speed filter: callgrind over the core benchmark's conversion of its generated
# log of 1,000,000 rows, counting only inside SequentialDriver::feed and finish, divided by
# the conversions that callgrind saw made.
# Usage: bench/instructions_per_row.sh BUILD_DIR   (needs valgrind)
set -eu
if [ $# -ne 1 ]; then
    echo "用法：$0 BUILD_DIR" >&2
    exit 2
fi
bench=$1/bench/qxgpx_bench_core
if [ ! -x "$bench" ]; then
    echo "找不到程式 $bench，請先建置 $1。" >&2
    exit 1
fi
if ! command -v valgrind >/dev/null; then
    echo "需要 valgrind：apt-get install valgrind" >&2
    exit 1
fi
folder=$(mktemp -d "${TMPDIR:-/tmp}/qxgpx-instructions.XXXXXX")
trap 'rm -rf "$folder"' EXIT INT TERM
rows=1000000
for filter in 1 0; do
    name="BM_EngineInMemory/threads:1/filter:$filter"
    valgrind --tool=callgrind --callgrind-out-file="$folder/out" \
        --toggle-collect='qxgpx::SequentialDriver::feed*' \
        --toggle-collect='qxgpx::SequentialDriver::finish*' \
        "$bench" --benchmark_filter="^$name/" >/dev/null 2>&1
    # The conversions made, as callgrind counted the calls of finish, one a conversion. The
    # benchmark's own iterations are those of its last run alone: before it, it ran once or
    # more to learn how many iterations fill its minimum time, and those conversions were
    # counted too.
    conversions=$(awk '
        /^c?fn=\(/ {
            id = substr($1, index($1, "(")); sub(/\).*/, ")", id)
            if (NF > 1) { fname = $0; sub(/^[^ ]* /, "", fname); names[id] = fname }
            if ($0 ~ /^cfn=/) callee = id
            next
        }
        /^calls=/ && index(names[callee], "qxgpx::SequentialDriver::finish(") == 1 {
            sub(/^calls=/, "", $1); sum += $1
        }
        END { print sum + 0 }' "$folder/out")
    if [ "$conversions" -eq 0 ]; then
        echo "callgrind 沒有記到 SequentialDriver::finish 的呼叫，無法算出每列的指令數。" >&2
        exit 1
    fi
    total=$(callgrind_annotate "$folder/out" 2>/dev/null |
        awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1; exit }')
    awk -v t="$total" -v c="$conversions" -v r="$rows" -v f="$filter" 'BEGIN {
        printf "filter %s: %.0f instructions a row (%d conversion(s) of %d rows)\n", f == 1 ? "on" : "off", t / c / r, c, r }'
done
