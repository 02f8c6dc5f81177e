#!/bin/sh
# scripts/ensure_packages.sh as an ordinary user: it names only the packages of the list that
# are missing, stops with status 1, and each of the two commands it prints (sudo, and su for
# a system without sudo), run as printed, updates the package lists and installs exactly those.
#   ensure_packages_test.sh SCRIPT
set -eu
script="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
# An ordinary user's id; sudo and su that run what they are given; an apt-get that records it.
printf '#!/bin/sh\necho 1000\n' >"$work/bin/id"
printf '#!/bin/sh\nexec "$@"\n' >"$work/bin/sudo"
printf '#!/bin/sh\n[ "$1" = -c ] && [ $# -eq 2 ] && exec sh -c "$2"\necho "su $*: not as su is used" >&2\nexit 9\n' \
  >"$work/bin/su"
printf '#!/bin/sh\necho "apt-get $*" >>"%s/ran"\n' "$work" >"$work/bin/apt-get"
chmod +x "$work/bin/id" "$work/bin/sudo" "$work/bin/su" "$work/bin/apt-get"
# coreutils is installed wherever this runs.
printf '# a comment\ncoreutils\nqxgpx-test-missing-one\n\n  \nqxgpx-test-missing-two\n' >"$work/list"

status=0
PATH="$work/bin:$PATH" bash "$script" "$work/list" >"$work/out" 2>"$work/err" || status=$?
fail() {
  echo "$*" >&2
  echo "--- what it printed:" >&2
  cat "$work/out" "$work/err" >&2
  exit 1
}
[ "$status" -eq 1 ] || fail "exit status $status, not 1"
[ ! -s "$work/out" ] || fail "printed on standard output"
[ ! -e "$work/ran" ] || fail "ran apt-get itself"
grep -qF "缺少這些套件：qxgpx-test-missing-one qxgpx-test-missing-two" "$work/err" ||
  fail "does not name the missing packages, and only them"
expected="apt-get update
apt-get install -y --no-install-recommends qxgpx-test-missing-one qxgpx-test-missing-two"
for form in "sudo " "su -c "; do
  command="$(sed -n "s/^  \($form.*\)/\1/p" "$work/err")"
  [ -n "$command" ] || fail "no command of the form '$form…'"
  [ "$(printf '%s\n' "$command" | wc -l)" -eq 1 ] || fail "more than one '$form…' command"
  rm -f "$work/ran"
  PATH="$work/bin:$PATH" sh -c "$command" || fail "'$command' failed"
  [ "$(cat "$work/ran")" = "$expected" ] ||
    fail "'$command' ran $(cat "$work/ran"), not $expected"
done
echo "both commands update the lists and install exactly the missing packages"
