#!/usr/bin/env bash
# Converts the same logs with two builds of qxgpx-convert and fails on the first difference in
# the GPX bytes, the messages or the exit status: the test logs, the fuzz corpus (each run
# input with its own settings where the command line takes them) and generated logs, with and
# without the filter and from standard input, at every given -j of the second build.
#
#   bench/compare_outputs.sh REFERENCE_CONVERT NEW_CONVERT GENLOG [ROWS...]
#   JOBS="1 2 4 default" SEEDS="1 2 3" bench/compare_outputs.sh ... 1000000 10000000
#   SKIP="bad_zone" ...   leaves out the named run inputs: those whose message changed on purpose
#   SUMMARY=1 bench/compare_outputs.sh ...   # without -q: the summary, and the report compared too
set -euo pipefail
if [ $# -lt 3 ]; then
  echo "用法：$0 REFERENCE_CONVERT NEW_CONVERT GENLOG [ROWS...]" >&2
  exit 2
fi
reference=$1 new=$2 genlog=$3
shift 3
rows=("$@")
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs=(${JOBS:-1 2 4 default})
seeds=(${SEEDS:-1 2 3})
folder=$(mktemp -d "${TMPDIR:-/tmp}/qxgpx-compare.XXXXXX")
trap 'rm -rf "$folder"' EXIT INT TERM
compared=0
# Quiet, or with the summary each run prints and the report it writes, where the figures show.
listening=(-q)
[ "${SUMMARY:-0}" = 1 ] && listening=(--report "$folder/target.csv")

# Runs one program on one log; leaves its output, messages and status in $folder/$2.*. A log
# named stdin:FILE is given on standard input through a pipe.
convert() {
  local program=$1 name=$2 log=$3
  shift 3
  local status=0
  # One target name for both, since messages name it.
  rm -f "$folder/target.gpx" "$folder/target.csv"
  if [ "${log#stdin:}" != "$log" ]; then
    cat "${log#stdin:}" | "$program" "${listening[@]}" -f "$@" - -o "$folder/target.gpx" >"$folder/$name.out" \
      2>"$folder/$name.err" || status=$?
  else
    "$program" "${listening[@]}" -f "$@" "$log" -o "$folder/target.gpx" >"$folder/$name.out" \
      2>"$folder/$name.err" || status=$?
  fi
  echo "$status" >"$folder/$name.status"
  if [ -f "$folder/target.gpx" ]; then mv "$folder/target.gpx" "$folder/$name.gpx"; else : >"$folder/$name.gpx"; fi
  if [ -f "$folder/target.csv" ]; then mv "$folder/target.csv" "$folder/$name.csv"; else : >"$folder/$name.csv"; fi
}

check() {
  local log=$1
  shift
  rm -f "$folder"/ref.*
  convert "$reference" ref "$log" "$@"
  for j in "${jobs[@]}"; do
    local option=()
    [ "$j" = default ] || option=(-j "$j")
    rm -f "$folder"/new.*
    convert "$new" new "$log" "${option[@]}" "$@"
    for part in gpx out err status csv; do
      if ! cmp -s "$folder/ref.$part" "$folder/new.$part"; then
        echo "差異：$log $* -j $j（$part）" >&2
        cmp "$folder/ref.$part" "$folder/new.$part" >&2 || true
        exit 1
      fi
    done
    compared=$((compared + 1))
  done
}

logs=("$root"/tests/data/*.csv "$root"/tests/fuzz_corpus/row/* "$root"/tests/fuzz_corpus/fast_row/*)
for log in "${logs[@]}"; do
  check "$log"
  check "$log" --no-filter
done

# A run input's first line holds its settings: filter|min|max|step|zone|...
for input in "$root"/tests/fuzz_corpus/run/*; do
  case " ${SKIP:-} " in *" $(basename "$input") "*) continue ;; esac
  log="$folder/run-$(basename "$input").csv"
  tail -n +2 "$input" >"$log"
  IFS='|' read -r filter minimum maximum step zone _ < <(head -n 1 "$input") || true
  check "$log"
  check "$log" --no-filter
  settings=()
  [ -n "${minimum:-}" ] && settings+=("--min=$minimum")
  [ -n "${maximum:-}" ] && settings+=("--max=$maximum")
  [ -n "${step:-}" ] && settings+=("--step=$step")
  [ -n "${zone:-}" ] && settings+=("--zone=$zone")
  [ "${filter:-1}" = 0 ] && settings+=(--no-filter)
  check "$log" "${settings[@]}"
done

for count in "${rows[@]}"; do
  for seed in "${seeds[@]}"; do
    log="$folder/gen-$count-$seed.csv"
    "$genlog" -n "$count" -s "$seed" -o "$log"
    check "$log"
    check "$log" --no-filter
    check "$log" --zone=-03:30 --step=5 --min=10 --max=50
    check "stdin:$log"
    rm -f "$log"
  done
done
echo "compare_outputs.sh: $compared 次轉換與參考版本逐位元組相同"
