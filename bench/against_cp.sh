#!/usr/bin/env bash
# Times qxgpx-convert against cp of the same generated log, in one run, so that both meet the
# same disk and the same load: at -j 1 and at the default, with and without the filter, on
# each size given (1,000,000 and 10,000,000 rows unless told). Prints the median wall time of
# REPEAT runs (5 unless told), its ratio to cp's, and the largest peak memory (GNU time).
#
#   bench/against_cp.sh BUILD_DIR [ROWS...]
#   TMPDIR=/dev/shm REPEAT=9 bench/against_cp.sh build/release 1000000
set -euo pipefail
if [ $# -lt 1 ]; then
  echo "用法：$0 BUILD_DIR [ROWS...]" >&2
  exit 2
fi
build=$1
shift
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1000000 10000000)
repeat=${REPEAT:-5}
scratch=against-cp
. "$(dirname "$0")/programs.sh"

# Prints the wall time in milliseconds and the peak memory in KB of one command.
measure() {
  local started ended
  started=$(date +%s%N)
  /usr/bin/time -f %M -o "$folder/rss" "$@" >/dev/null
  ended=$(date +%s%N)
  echo "$(( (ended - started) / 1000000 )) $(cat "$folder/rss")"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

printf '%-12s %-28s %10s %8s %12s\n' rows command ms "× cp" "peak KB"
for rows in "${sizes[@]}"; do
  log=$folder/log.csv
  "$genlog" -n "$rows" -s 1 -o "$log"
  cat "$log" >/dev/null  # into the page cache for every command alike
  declare -A times=() peaks=()
  labels=("cp" "-j 1 --no-filter" "--no-filter" "-j 1" "(default)")
  for ((round = 0; round < repeat; ++round)); do
    for label in "${labels[@]}"; do
      case "$label" in
        cp) command=(cp "$log" "$folder/copy.csv") ;;
        "(default)") command=("$convert" -q -f "$log" -o "$folder/log.gpx") ;;
        *) read -ra options <<<"$label"
           command=("$convert" -q -f "${options[@]}" "$log" -o "$folder/log.gpx") ;;
      esac
      read -r ms kb < <(measure "${command[@]}")
      times[$label]+="$ms "
      peaks[$label]=$(( kb > ${peaks[$label]:-0} ? kb : ${peaks[$label]:-0} ))
      rm -f "$folder/copy.csv" "$folder/log.gpx"
    done
  done
  cpMs=$(tr ' ' '\n' <<<"${times[cp]}" | grep . | median)
  for label in "${labels[@]}"; do
    ms=$(tr ' ' '\n' <<<"${times[$label]}" | grep . | median)
    ratio=$(awk -v a="$ms" -v b="$cpMs" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }')
    printf '%-12s %-28s %10s %8s %12s\n' "$rows" "$label" "$ms" "$ratio" "${peaks[$label]}"
  done
  unset times peaks
  rm -f "$log"
done
