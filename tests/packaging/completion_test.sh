#!/usr/bin/env bash
# The bash completion of qxgpx-convert: its options are those of --help and its zones those
# the program takes, and what it offers as a line is typed, from a table of lines.
#   completion_test.sh QXGPX_CONVERT COMPLETION
set -u
program=$1
completion=$2
failed=0
fail() { echo "$*" >&2; failed=1; }

# shellcheck source=../../packaging/qxgpx-convert.bash
source "$completion"
complete -p qxgpx-convert >/dev/null || fail "sourcing $completion registers nothing"

sorted() { tr -s ' \n' '\n\n' | sed '/^$/d' | sort -u; }

# Every option named in --help, and no other.
help_options=$("$program" --help | grep -oE '(^|[ ,[])--?[a-z][a-z-]*' | sed 's/^[ ,[]//' | sorted)
diff <(sorted <<<"$_qxgpx_convert_options") <(echo "$help_options") >/dev/null ||
  fail "the options differ from --help's (< completion, > --help):
$(diff <(sorted <<<"$_qxgpx_convert_options") <(echo "$help_options"))"

# The zones the program lists when it is given one it does not take.
program_zones=$("$program" --zone=+99:00 x.csv 2>&1 | grep -oE '[-+][0-9][0-9]:[0-9][0-9]' |
  grep -vx '+99:00' | sorted)
[ "$(wc -l <<<"$program_zones")" -gt 40 ] || fail "the program listed no zones: $program_zones"
[ "$(sorted <<<"$_qxgpx_convert_zones")" = "$program_zones" ] ||
  fail "the zones differ from the program's (< completion, > program):
$(diff <(sorted <<<"$_qxgpx_convert_zones") <(echo "$program_zones"))"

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
trap 'rm -rf "$folder"' EXIT
mkdir "$folder/我的 旅行"
touch "$folder/我的 旅行/第 1 天.csv" "$folder/記錄 1.csv" "$folder/記錄 2.csv" "$folder/x.csv"
cd "$folder" || exit 1

# A line typed, and the replies: readline puts each in place of the part of the word after its
# last = or :.
cases=(
  'qxgpx-convert --zo|--zone|'
  'qxgpx-convert --re|--report|--reports|'
  'qxgpx-convert -z +08|+08:00|+08:30|'
  'qxgpx-convert -z +08:|00|30|'
  'qxgpx-convert --zone +13|+13:00|+13:30|'
  'qxgpx-convert --zone=+13|+13:00|+13:30|'
  'qxgpx-convert --zone=-03:|00|30|'
  'qxgpx-convert --zone=-12:3|30|'
  'qxgpx-convert -z +99|'
  'qxgpx-convert -z -03|-03:00|-03:30|'
  'qxgpx-convert -z -03:|00|30|'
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
