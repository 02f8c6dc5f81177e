#!/usr/bin/env bash
# The bash completion of qxgpx-convert: its options are those of --help and its zones those
# the program takes, each run through the program, and what it offers as a line is typed,
# from a table of lines.
#   completion_test.sh QXGPX_CONVERT COMPLETION
set -u
program=$1
completion=$2
failed=0
fail() { echo "$*" >&2; failed=1; }

# shellcheck source=../../packaging/qxgpx-convert.bash.in
source "$completion"
complete -p qxgpx-convert >/dev/null || fail "sourcing $completion registers nothing"

sorted() { tr -s ' \n' '\n\n' | sed '/^$/d' | sort -u; }

# Every option named in --help, and no other.
help_options=$("$program" --help | grep -oE '(^|[ ,[])--?[a-z][a-z-]*' | sed 's/^[ ,[]//' | sorted)
diff <(sorted <<<"$_qxgpx_convert_options") <(echo "$help_options") >/dev/null ||
  fail "the options differ from --help's (< completion, > --help):
$(diff <(sorted <<<"$_qxgpx_convert_options") <(echo "$help_options"))"

# The zones: every one offered is one the program takes, run on a log of one point, and every
# offset it takes (+HH:MM, hours 0 to 23; -00:00 is +00:00 written otherwise) is offered.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
printf 'Date Time,Longitude,,Latitude,,Altitude,Speed\n%s\n' \
  '2008-01-28 07:00:00,121.5000,,25.0000,,12.0,35.0' >"$log"
takes() { "$program" -q --zone="$1" -o - "$log" >/dev/null 2>&1; }
takes +08:00 || fail "the log converts with no zone: $("$program" -q -z +08:00 -o - "$log" 2>&1)"
offered_zones=$(sorted <<<"$_qxgpx_convert_zones")
offered_offsets=$(grep -E '^[-+]' <<<"$offered_zones")
offered_names=$(grep -vE '^[-+]' <<<"$offered_zones")
[ "$(wc -l <<<"$offered_offsets")" -gt 52 ] || fail "few offsets offered: $offered_offsets"
[ "$(wc -l <<<"$offered_names")" -gt 300 ] || fail "few zone names offered: $offered_names"
while read -r zone; do
  takes "$zone" || fail "offered zone $zone: the program refuses it"
done <<<"$offered_zones"
for sign in - +; do
  first=0
  [ "$sign" = - ] && first=1
  for ((minutes = first; minutes < 24 * 60; minutes++)); do
    zone=$(printf '%s%02d:%02d' "$sign" $((minutes / 60)) $((minutes % 60)))
    if takes "$zone" && ! grep -qxF -- "$zone" <<<"$offered_offsets"; then
      fail "the program takes $zone, which is not offered"
    fi
  done
done

# Completes LINE as bash would with the cursor at its end: COMP_WORDS split at blanks neither
# escaped nor quoted, and at = and : (COMP_WORDBREAKS), as bash splits these lines.
COMP_WORDBREAKS=$' \t\n"\'><=;|&(:'
offered() {
  COMP_LINE=$1
  COMP_POINT=${#1}
  COMP_WORDS=()
  local i c word="" quoted=0
  for ((i = 0; i < ${#1}; i++)); do
    c=${1:i:1}
    [[ $c == '"' ]] && quoted=$((1 - quoted))
    if ((quoted)); then
      word+=$c
    elif [[ $c == " " && ${1:i-1:1} != "\\" ]]; then
      [ -n "$word" ] && COMP_WORDS+=("$word")
      word=""
    elif [[ $c == [=:] ]]; then
      [ -n "$word" ] && COMP_WORDS+=("$word")
      COMP_WORDS+=("$c")
      word=""
    else
      word+=$c
    fi
  done
  COMP_WORDS+=("$word")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _qxgpx_convert
  if [ "${#COMPREPLY[@]}" -gt 0 ]; then printf '%s|' "${COMPREPLY[@]}"; fi
}

# Files named in Chinese and with spaces, and a folder, in a folder of their own.
folder=$(mktemp -d)
trap 'rm -rf "$folder" "$log"' EXIT
mkdir "$folder/我的 旅行"
touch "$folder/我的 旅行/第 1 天.csv" "$folder/記錄 1.csv" "$folder/記錄 2.csv" "$folder/x.csv"
cd "$folder" || exit 1

# A line typed, and the replies: readline puts each in place of the part of the word after its
# last = or :.
cases=(
  'qxgpx-convert --zo|--zone|'
  'qxgpx-convert --re|--report|--reports|'
  'qxgpx-convert -z +08|+08:00|+08:20|+08:30|+08:45|'
  'qxgpx-convert -z +08:|00|20|30|45|'
  'qxgpx-convert -z +05:4|45|'
  'qxgpx-convert --zone +13|+13:00|+13:30|+13:45|'
  'qxgpx-convert --zone=+13|+13:00|+13:30|+13:45|'
  'qxgpx-convert --zone=-03:|00|30|45|'
  'qxgpx-convert --zone=-12:3|30|'
  'qxgpx-convert -z +99|'
  'qxgpx-convert -z -03|-03:00|-03:30|-03:45|'
  'qxgpx-convert -z -03:|00|30|45|'
  'qxgpx-convert -z Europe/Be|Europe/Belfast|Europe/Belgrade|Europe/Berlin|'
  'qxgpx-convert --zone Asia/Taip|Asia/Taipei|'
  'qxgpx-convert --zone=Europe/Ber|Europe/Berlin|'
  'qxgpx-convert -z Etc/GMT+1|Etc/GMT+1|Etc/GMT+10|Etc/GMT+11|Etc/GMT+12|'
  'qxgpx-convert -z UT|UTC|'
  'qxgpx-convert -z europe/be|'
  'qxgpx-convert -z Europe/Xx|'
  'qxgpx-convert x.csv --q|--quiet|'
  'qxgpx-convert -q --no|--no-filter|'
  'qxgpx-convert -j |1|2|3|4|'
  'qxgpx-convert -s |'
  'qxgpx-convert --max |'
  'qxgpx-convert 記|記錄 1.csv|記錄 2.csv|'
  'qxgpx-convert x.csv -o 記錄\ 2|記錄 2.csv|'
  'qxgpx-convert 我的\ 旅行/|我的 旅行/第 1 天.csv|'
  'qxgpx-convert "我的 旅行/第|我的 旅行/第 1 天.csv|'
  'qxgpx-convert -d |我的 旅行|'
  'qxgpx-convert --directory=我|我的 旅行|'
  'qxgpx-convert --report=x|x.csv|'
)
for case in "${cases[@]}"; do
  line=${case%%|*}
  wanted=${case#*|}
  got=$(offered "$line")
  # The files come in the order of the folder; the rest in the order of the table.
  [ "$(tr '|' '\n' <<<"$got" | sort)" = "$(tr '|' '\n' <<<"$wanted" | sort)" ] ||
    fail "[$line]: offered [$got], wanted [$wanted]"
done
exit "$failed"
