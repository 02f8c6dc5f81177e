#!/usr/bin/env bash
# Times what each opt-in option costs: one log converted by the build before with no option,
# and by the build after with none and with each option in turn, all alternating run by run,
# pinned to the same cores, so that every case meets the same load. Prints per case the median
# wall time of ROUNDS runs (7 unless told), at -j 1 and at the default -j, and the output's size.
#
#   bench/options.sh BEFORE_CONVERT AFTER_CONVERT LOG
#   CORES=10-14 ROUNDS=9 bench/options.sh /tmp/main/qxgpx-convert build/release/cli/qxgpx-convert big.csv
set -euo pipefail
if [ $# -lt 3 ]; then
  echo "用法：$0 BEFORE_CONVERT AFTER_CONVERT LOG" >&2
  exit 2
fi
before=$1 after=$2 log=$3
rounds=${ROUNDS:-7}
cores=${CORES:-0-4}
folder=$(mktemp -d "${TMPDIR:-/tmp}/qxgpx-options.XXXXXX")
trap 'rm -rf "$folder"' EXIT INT TERM

labels=("before, no option" "after, no option" "--speed-extension" "--shift=+00:05:00"
        "--max-jump 300 --drop-repeated-times --drop-empty-tracks" "--format kml"
        "--format geojson" "all of them but the format")
program() { if [ "$1" = 0 ]; then echo "$before"; else echo "$after"; fi; }
options() {
  case $1 in
    0 | 1) ;;
    2) echo "--speed-extension" ;;
    3) echo "--shift=+00:05:00" ;;
    4) echo "--max-jump 300 --drop-repeated-times --drop-empty-tracks" ;;
    5) echo "--format kml" ;;
    6) echo "--format geojson" ;;
    7) echo "--speed-extension --shift=+00:05:00 --max-jump 300 --drop-repeated-times --drop-empty-tracks" ;;
  esac
}

cat "$log" >/dev/null  # into the page cache
echo "load before: $(cat /proc/loadavg)"
for ((round = 0; round < rounds; ++round)); do
  for jobs in 1 default; do
    for ((c = 0; c < ${#labels[@]}; ++c)); do
      threads=()
      [ "$jobs" = 1 ] && threads=(-j 1)
      rm -f "$folder/out"
      started=$(date +%s%N)
      # shellcheck disable=SC2046
      taskset -c "$cores" "$(program "$c")" -q -f "${threads[@]}" $(options "$c") \
        -o "$folder/out" "$log" >/dev/null 2>&1
      ended=$(date +%s%N)
      echo "$(( (ended - started) / 1000000 ))" >> "$folder/$jobs.$c"
      stat -c %s "$folder/out" > "$folder/$jobs.$c.size"
    done
  done
done
echo "load after: $(cat /proc/loadavg)"

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
printf '%-60s %10s %10s %12s\n' "case" "-j 1, ms" "default" "bytes"
for ((c = 0; c < ${#labels[@]}; ++c)); do
  printf '%-60s %10s %10s %12s\n' "${labels[$c]}" "$(median < "$folder/1.$c")" \
    "$(median < "$folder/default.$c")" "$(cat "$folder/1.$c.size")"
done
