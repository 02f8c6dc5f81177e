#!/bin/sh
# qxgpx without a desktop: a message in Chinese and exit status 1, where Qt would abort in
# English; --help and --version answer all the same.
#   no_desktop_test.sh QXGPX VERSION
program=$1 version=$2
failed=0
bare() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" "$@"; }
fail() { echo "$1" >&2; failed=1; }

expected='找不到可以開啟視窗的桌面(DISPLAY 或 WAYLAND_DISPLAY)；轉檔可以改用 qxgpx-convert'
err=$(bare 2>&1 >/dev/null)
status=$?
[ "$status" = 1 ] || fail "without a desktop: exit status $status"
[ "$err" = "$expected" ] || fail "without a desktop: [$err]"

out=$(bare --version 2>&1)
status=$?
[ "$status" = 0 ] && [ "$out" = "qxgpx $version" ] || fail "--version: $status [$out]"

for option in --help -h; do
    out=$(bare "$option" 2>&1)
    status=$?
    [ "$status" = 0 ] || fail "$option: exit status $status"
    case "$out" in
    用法：qxgpx*--version*) ;;
    *) fail "$option: [$out]" ;;
    esac
done
exit "$failed"
