#!/usr/bin/env bash
# Makes the logs bench/alternate.sh times, in DATA_FOLDER: many/day0001.csv to day1000.csv
# (1,000 rows each, a seed each), big.csv (1,000,000 rows) and malformed.csv (1,000,000 rows,
# 1 % of them malformed).
#
#   bench/make_batch_logs.sh GENLOG DATA_FOLDER
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "用法：$0 GENLOG DATA_FOLDER" >&2
  exit 2
fi
genlog=$1 data=$2
mkdir -p "$data/many"
for ((i = 1; i <= 1000; ++i)); do
  "$genlog" -n 1000 -s "$i" -o "$(printf '%s/many/day%04d.csv' "$data" "$i")"
done
"$genlog" -n 1000000 -s 7 -o "$data/big.csv"
"$genlog" -n 1000000 -s 7 --malformed 0.01 -o "$data/malformed.csv"
