#!/bin/sh
# The manual page qxgpx(1), written by hand, against the window's own --help, as man shows
# the page: its usage gives every argument that the help's usage line gives, and its options
# are those the help lists, no more and no fewer.
#   manual_page_test.sh QXGPX PAGE
set -eu
program=$1 page=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
    echo "$1" >&2
    failed=1
}

# Answered before the window needs a desktop.
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" --help >"$work/help"
groff -man -Tutf8 -K utf8 -P-cbou -rLL=200n "$page" >"$work/page" 2>"$work/groff"
[ ! -s "$work/groff" ] || fail "groff: $(cat "$work/groff")"

# The lines of the page's section $1, as man sets them in under its heading.
section() {
    awk -v heading="$1" '$0 == heading { inside = 1; next } /^[^ ]/ { inside = 0 } inside' "$work/page"
}

# The arguments of "用法：qxgpx [選項] [來源檔]" but [選項], whose options come below.
usage=$(sed -n '1s/^用法：qxgpx //p' "$work/help")
[ -n "$usage" ] || fail "no usage line at the head of --help: $(head -n 1 "$work/help")"
printf '%s\n' "$usage" | grep -o '\[[^]]*\]' | grep -vxF '[選項]' >"$work/arguments" || true
section 用法 >"$work/usage"
while IFS= read -r argument; do
    grep -qF "qxgpx $argument" "$work/usage" ||
        fail "the page's usage lacks $argument of --help's: $(cat "$work/usage")"
done <"$work/arguments"

# "-h, --help" and "--version", each where its line begins, before two spaces in the help.
sed -n '/^選項：$/,/^$/ s/^ \{2,6\}\(-[^ ].*\)$/\1/p' "$work/help" | sed 's/  .*//' | sort >"$work/help-options"
section 選項 | sed -n 's/^       \(-.*\)$/\1/p' | sort >"$work/page-options"
[ -s "$work/help-options" ] || fail "no options under 選項： in --help"
diff "$work/help-options" "$work/page-options" >&2 ||
    fail "the page's options (>) are not those of --help (<)"
exit "$failed"
