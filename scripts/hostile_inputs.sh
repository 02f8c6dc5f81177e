#!/usr/bin/env bash
# Converts logs no device writes (huge lines, only commas, NUL bytes, invalid UTF-8 and
# Big5 in every field, 10,000,000 rows, times that jump by decades, year 9999 shifted past
# its end) with qxgpx-convert under GNU time, and prints for each: the peak memory, the
# wall time, the exit status, whether the GPX validates against the GPX 1.1 schema and
# what was left on disk beside it.
# Usage: scripts/hostile_inputs.sh BUILD_DIR      (BUILD_DIR holds cli/ and bench/)
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
build="$(cd "$1" && pwd)"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
convert="$build/cli/qxgpx-convert"
genlog="$build/bench/qxgpx-genlog"
schema="${QXGPX_GPX_SCHEMA:-$root/tests/data/gpx.xsd}"
for program in "$convert" "$genlog" /usr/bin/time; do
  if [ ! -x "$program" ]; then
    echo "$program is missing: build $build first (GNU time: apt-get install time)" >&2
    exit 1
  fi
done

work="$(mktemp -d "${TMPDIR:-/tmp}/qxgpx-hostile.XXXXXX")"
trap 'rm -rf "$work"' EXIT INT TERM

mebibytes=$((1 << 20))
row="2008-01-28 07:00:00,121.5000,E,25.0000,N,12.0,35.0"

# Each generator writes the log of its name to standard output.
long_line_of_x() { head -c $((100 * mebibytes)) /dev/zero | tr '\0' x; }
long_line_after_a_row() { printf '%s,' "$row"; long_line_of_x; }
only_commas() { head -c $((100 * mebibytes)) /dev/zero | tr '\0' ,; }
only_nul_bytes() { head -c $((100 * mebibytes)) /dev/zero; }
strange_bytes_in_every_field() {
  python3 - <<'PY'
import sys
bad = [b"\x00", b"\x00\x00\x00", b"\xa4\xa4\xa5\xc1", b"\xb3t\xab\xd7", b"\xc3\x28", b"\xff\xfe",
       b"\xed\xa0\x80", b"\xe4\xb8", b"<&\"'>", b"\x00\xa4\xc3"]
fields = [b"2008-01-28 07:00:00", b"121.5", b"E", b"25.0", b"N", b"12.0", b"35.0"]
out = sys.stdout.buffer
for i in range(500000):
    row = list(fields)
    row[0] = b"2008-01-28 %02d:%02d:%02d" % (i // 3600 % 24, i // 60 % 60, i % 60)
    spoiled = i % 7
    row[spoiled] = row[spoiled] + bad[i // 7 % len(bad)]
    if i % 3 == 0:
        row[(spoiled + 3) % 7] = bad[i % len(bad)] + row[(spoiled + 3) % 7]
    out.write(b",".join(row) + (b"\r\n", b"\n", b"\r")[i % 3])
PY
}
ten_million_rows() { "$genlog" -n 10000000 -s 1 -o -; }
decades_back_and_forth() {
  python3 - <<'PY'
import sys
out = sys.stdout.buffer
for i in range(1000000):
    year = (2008, 1978, 2048, 1918, 1000, 9999)[i % 6]
    out.write(b"%d-01-28 07:%02d:00,121.5,,25.0,,12.0,35.0\r\n" % (year, i // 6 % 60))
PY
}
year_9999_past_its_end() {
  python3 - <<'PY'
import sys
out = sys.stdout.buffer
for i in range(1000000):
    s = 12 * 3600 + i * 43200 // 1000000
    out.write(b"9999-12-31 %02d:%02d:%02d,-179.999,,89.999,,8848,40\r\n" % (s // 3600, s // 60 % 60, s % 60))
PY
}

# name, generator, options
inputs=(
  "100 MB line of x, no line end|long_line_of_x|"
  "row + 100 MB line, no line end|long_line_after_a_row|"
  "100 MB of commas only|only_commas|"
  "100 MB of NUL bytes|only_nul_bytes|"
  "NUL, Big5, bad UTF-8 in every field (500k rows)|strange_bytes_in_every_field|--no-filter"
  "10,000,000 generated rows|ten_million_rows|"
  "decades back and forth (1M rows)|decades_back_and_forth|--no-filter"
  "year 9999 shifted past its end, -12:00 (1M rows)|year_9999_past_its_end|-z -12:00"
)

printf '%-50s %9s %5s %9s %8s %-9s %8s %9s %s\n' "input" "source" "exit" "max RSS" "wall" \
  "valid" "tracks" "points" "left on disk"
for entry in "${inputs[@]}"; do
  IFS='|' read -r name generator options <<<"$entry"
  folder="$work/run"
  rm -rf "$folder"
  mkdir -p "$folder"
  "$generator" >"$folder/log.csv"
  source_size=$(stat -c %s "$folder/log.csv")

  status=0
  # shellcheck disable=SC2086  # the options are words
  /usr/bin/time -v -o "$work/time.txt" "$convert" -q $options "$folder/log.csv" \
    -o "$folder/log.gpx" 2>"$work/err.txt" || status=$?
  rss_kb=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
  wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time.txt")

  valid="-"
  tracks="-"
  points="-"
  if [ -f "$folder/log.gpx" ]; then
    tracks=$(grep -c '^<trk>' "$folder/log.gpx" || true)
    points=$(grep -c '^   <trkpt ' "$folder/log.gpx" || true)
    if [ ! -f "$schema" ]; then
      valid="no schema"
    else
      stream=()
      # The schema check of a large file reads it as a stream, in bounded memory.
      [ "$(stat -c %s "$folder/log.gpx")" -gt $((50 * mebibytes)) ] && stream=(--stream)
      if xmllint --noout "${stream[@]}" --schema "$schema" "$folder/log.gpx" \
          >"$work/xmllint.txt" 2>&1; then
        valid="yes"
      else
        valid="NO"
        head -c 300 "$work/xmllint.txt" >&2
      fi
    fi
  fi
  left=$(cd "$folder" && find . -mindepth 1 ! -name log.csv -printf '%P (%s B) ' )
  [ -s "$work/err.txt" ] && left="$left; stderr: $(head -c 200 "$work/err.txt")"
  printf '%-50s %6d MB %5s %6d MB %8s %-9s %8s %9s %s\n' "$name" $((source_size / mebibytes)) \
    "$status" $((rss_kb / 1024)) "$wall" "$valid" "$tracks" "$points" "${left:-nothing}"
done
