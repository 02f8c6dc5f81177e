# bash completion for qxgpx-convert: its options, the zone labels after -z and --zone, folders
# after -d, files for the sources, -o and --report. Plain bash, so that it works where the
# bash-completion package is not installed as well. The options and the zones are those of
# `qxgpx-convert --help` and of its --zone message; a test keeps them in step.

_qxgpx_convert_options='-o --output -d --directory -s --step -z --zone --no-filter --min --max
-f --force -q --quiet -j --jobs --report --reports -h --help --version'
_qxgpx_convert_zones='-12:00 -12:30 -11:00 -11:30 -10:00 -10:30 -09:00 -09:30 -08:00 -08:30
-07:00 -07:30 -06:00 -06:30 -05:00 -05:30 -04:00 -04:30 -03:00 -03:30 -02:00 -02:30 -01:00
-01:30 +00:00 +00:30 +01:00 +01:30 +02:00 +02:30 +03:00 +03:30 +04:00 +04:30 +05:00 +05:30
+06:00 +06:30 +07:00 +07:30 +08:00 +08:30 +09:00 +09:30 +10:00 +10:30 +11:00 +11:30 +12:00
+12:30 +13:00 +13:30'

# Sets COMPREPLY to the words of $2 that begin with $1. Readline replaces only the part of the
# word after its last break character (COMP_WORDBREAKS holds = and :, which --zone=+08:00
# has), so that part of $1 is taken off every reply.
_qxgpx_convert_words() {
  local typed=$1 word
  local breaks=${COMP_WORDBREAKS//[[:space:]]/}
  local head=""
  [ -n "$breaks" ] && head=${typed%"${typed##*[$breaks]}"}
  COMPREPLY=()
  for word in $2; do
    [[ $word == "$typed"* ]] && COMPREPLY+=("${word#"$head"}")
  done
}

# Sets COMPREPLY to the files (or, with -d, the folders) that begin with $2, the word as typed,
# its quote and backslashes taken off as the shell would.
_qxgpx_convert_paths() {
  local kind=$1 typed=$2
  typed=${typed#[\"\']}
  typed=${typed//\\/}
  compopt -o filenames 2>/dev/null
  mapfile -t COMPREPLY < <(compgen "$kind" -- "$typed")
}

_qxgpx_convert() {
  # The shell word being typed runs back from the cursor to the last blank: COMP_WORDS splits
  # it at = and : as well.
  local line=${COMP_LINE:0:COMP_POINT}
  local word=${line##*[[:blank:]]}
  local before=${line%"$word"}
  before=${before%"${before##*[![:blank:]]}"}
  local option value
  local cur=${COMP_WORDS[COMP_CWORD]}
  if [[ $word == --*=* ]]; then
    option=${word%%=*}
    value=${word#*=}
  elif [[ $word == *[=:]* ]]; then
    option=${before##*[[:blank:]]}
    value=$word
  else
    option=${COMP_WORDS[COMP_CWORD - 1]}
    value=$cur
  fi
  # A word after an option that takes a value is that value, - and all (-z -03:30).
  case $option in
    -o | --output | -d | --directory | -s | --step | -z | --zone | --min | --max | --report | \
      -j | --jobs) ;;
    *)
      option=""
      if [[ $word == -* ]]; then
        _qxgpx_convert_words "$word" "$_qxgpx_convert_options"
        return
      fi
      ;;
  esac
  case $option in
    -z | --zone)
      if [[ $word == --zone=* ]]; then
        _qxgpx_convert_words "$word" "$(printf -- '--zone=%s ' $_qxgpx_convert_zones)"
      else
        _qxgpx_convert_words "$word" "$_qxgpx_convert_zones"
      fi
      ;;
    -j | --jobs) _qxgpx_convert_words "$value" "1 2 3 4" ;;
    -s | --step | --min | --max) COMPREPLY=() ;;
    -d | --directory) _qxgpx_convert_paths -d "$value" ;;
    *) _qxgpx_convert_paths -f "$value" ;;
  esac
}
complete -F _qxgpx_convert qxgpx-convert
