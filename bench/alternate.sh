#!/usr/bin/env bash
# Times two builds of qxgpx-convert against each other in one run, so that both meet the same
# load: the two alternate case by case, round by round, pinned to the same cores. Prints per
# case and program the median wall time of ROUNDS runs (7 unless told) and the largest peak
# memory (GNU time). Each case converts into a folder of its own, emptied before every run, so
# that every run makes its targets anew.
#
#   bench/alternate.sh BEFORE_CONVERT AFTER_CONVERT DATA_FOLDER
#   CORES=10-14 ROUNDS=9 bench/alternate.sh /tmp/main/qxgpx-convert build/release/cli/qxgpx-convert /tmp/logs
#
# DATA_FOLDER holds many/*.csv (1,000 logs of 1,000 rows), big.csv (1,000,000 rows) and
# malformed.csv (1,000,000 rows, 1 % malformed), as bench/make_batch_logs.sh makes them.
set -euo pipefail
if [ $# -lt 3 ]; then
  echo "用法：$0 BEFORE_CONVERT AFTER_CONVERT DATA_FOLDER" >&2
  exit 2
fi
before=$1 after=$2 data=$3
rounds=${ROUNDS:-7}
cores=${CORES:-0-4}
if [ ! -x /usr/bin/time ]; then
  echo "需要 GNU time：apt-get install time" >&2
  exit 1
fi
folder=$(mktemp -d "${TMPDIR:-/tmp}/qxgpx-alternate.XXXXXX")
trap 'rm -rf "$folder"' EXIT INT TERM

labels=("1000 logs -j 1" "1000 logs default" "1M rows -j 1" "1M rows default"
        "1M 1% bad -j 1 -q" "1M 1% bad -j 1" "1M 1% bad -q" "1M 1% bad")
arguments() {
  case $1 in
    0) echo "-q -f -j 1 -d $folder/out $data/many/*.csv" ;;
    1) echo "-q -f -d $folder/out $data/many/*.csv" ;;
    2) echo "-q -f -j 1 -o $folder/out/big.gpx $data/big.csv" ;;
    3) echo "-q -f -o $folder/out/big.gpx $data/big.csv" ;;
    4) echo "-q -f -j 1 -o $folder/out/bad.gpx $data/malformed.csv" ;;
    5) echo "-f -j 1 -o $folder/out/bad.gpx $data/malformed.csv" ;;
    6) echo "-q -f -o $folder/out/bad.gpx $data/malformed.csv" ;;
    7) echo "-f -o $folder/out/bad.gpx $data/malformed.csv" ;;
  esac
}

# Appends the wall time in milliseconds and the peak memory in KB of one run to $folder/$2.
measure() {
  local program=$1 key=$2 started ended
  shift 2
  rm -rf "$folder/out" && mkdir "$folder/out"
  started=$(date +%s%N)
  taskset -c "$cores" /usr/bin/time -f %M -o "$folder/rss" "$program" "$@" >/dev/null 2>&1
  ended=$(date +%s%N)
  echo "$(( (ended - started) / 1000000 )) $(cat "$folder/rss")" >> "$folder/$key"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

cat "$data"/many/*.csv "$data/big.csv" "$data/malformed.csv" >/dev/null  # into the page cache
echo "load before: $(cat /proc/loadavg)"
for ((round = 0; round < rounds; ++round)); do
  for ((c = 0; c < ${#labels[@]}; ++c)); do
    # shellcheck disable=SC2046
    if ((round % 2 == 0)); then
      measure "$before" "b$c" $(arguments $c)
      measure "$after" "a$c" $(arguments $c)
    else
      measure "$after" "a$c" $(arguments $c)
      measure "$before" "b$c" $(arguments $c)
    fi
  done
done
echo "load after: $(cat /proc/loadavg)"
printf '%-22s %12s %12s %14s %14s\n' case "before ms" "after ms" "before peak KB" "after peak KB"
for ((c = 0; c < ${#labels[@]}; ++c)); do
  printf '%-22s %12s %12s %14s %14s\n' "${labels[$c]}" \
    "$(cut -d' ' -f1 "$folder/b$c" | median)" "$(cut -d' ' -f1 "$folder/a$c" | median)" \
    "$(cut -d' ' -f2 "$folder/b$c" | sort -n | tail -1)" \
    "$(cut -d' ' -f2 "$folder/a$c" | sort -n | tail -1)"
done
