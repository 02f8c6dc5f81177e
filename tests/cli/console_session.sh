#!/bin/sh
# Runs qxgpx-convert.exe under wine as an owner runs it in cmd: its standard streams on a real
# console, that of cmd in a pseudo-terminal (util-linux script), which the tests' redirected
# runs never give it. A batch file runs the program in its folder and keeps each exit status
# in a file of its own, so that a fault on the way out (wine says "page fault" or "Unhandled
# exception", cmd gets 0xC0000005) cannot pass for a success.
#   console_session.sh WINE PROGRAM LOG VERSION SCHEMA console|wildcards|own_console
# console:     --version, a conversion, failures, on the console and redirected: their
#              statuses as on Linux, one GPX whatever the streams, no key asked for, since
#              cmd shares the console.
# wildcards:   *.csv in a folder named 「我的 旅行」 converts each of its logs, in name order.
# own_console: started by wine alone on the terminal, the program has a console of its own,
#              as from Explorer: it asks for a key and waits for it; not when its input is no
#              console or neither output is the console.
set -eu
wine=$1 program=$2 log=$3 version=$4 schema=$5 mode=$6

work=$(mktemp -d "${TMPDIR:-/tmp}/qxgpx-console.XXXXXX")
trap 'rm -rf "$work"' EXIT
transcript=$work/transcript
prompt=按任意鍵關閉視窗

fail() {
    echo "FAIL: $*" >&2
    if [ -f "$transcript" ]; then
        echo "--- the console showed:" >&2
        cat -v "$transcript" >&2
    fi
    exit 1
}

# Runs run.bat of folder $1 with cmd on a pseudo-terminal. The guard is for a hang only.
run_in_console() {
    (cd "$1" && timeout -k 10 480 script -q -c "\"$wine\" cmd /c run.bat" /dev/null \
        </dev/null >"$transcript" 2>&1) || true
    if grep -q -e 'page fault' -e 'Unhandled exception' "$transcript"; then
        fail "the program faulted"
    fi
}

# Fails unless file $1 of folder $2 holds the exit status $3.
expect_status() {
    [ -f "$2/$1" ] || fail "$1 was never written: cmd did not get past the program"
    got=$(tr -d ' \r\n' <"$2/$1")
    [ "$got" = "$3" ] || fail "$1: exit status $got, expected $3"
}

valid_gpx() {
    xmllint --noout --schema "$schema" "$1" 2>"$work/xmllint" || {
        cat "$work/xmllint" >&2
        fail "$1 is no valid GPX 1.1"
    }
}

case $mode in
console)
    folder=$work/console
    mkdir "$folder"
    cp "$program" "$folder/qxgpx-convert.exe"
    cp "$log" "$folder/log.csv"
    # Both streams on the console, then standard output or error redirected, then both.
    printf '%s\r\n' '@echo off' \
        'qxgpx-convert.exe --version' '> version.rc echo %ERRORLEVEL%' \
        'qxgpx-convert.exe log.csv' '> convert.rc echo %ERRORLEVEL%' \
        'qxgpx-convert.exe missing.csv' '> missing.rc echo %ERRORLEVEL%' \
        'qxgpx-convert.exe -z bad log.csv' '> usage.rc echo %ERRORLEVEL%' \
        'qxgpx-convert.exe -f log.csv -o - > out.gpx' '> out.rc echo %ERRORLEVEL%' \
        'qxgpx-convert.exe -f log.csv -o piped.gpx 2> err.txt' '> err.rc echo %ERRORLEVEL%' \
        'qxgpx-convert.exe --version | find "qxgpx" > pipe.txt' '> pipe.rc echo %ERRORLEVEL%' \
        >"$folder/run.bat"
    run_in_console "$folder"
    expect_status version.rc "$folder" 0
    expect_status convert.rc "$folder" 0
    expect_status missing.rc "$folder" 1
    expect_status usage.rc "$folder" 2
    expect_status out.rc "$folder" 0
    expect_status err.rc "$folder" 0
    expect_status pipe.rc "$folder" 0
    # What the console showed, without the escape sequences of wine's terminal.
    shown=$(sed 's/\x1b\[[0-9;?]*[A-Za-z]//g; s/\x1b[()][0-9A-Za-z]//g' "$transcript" | tr -d '\r')
    printf '%s' "$shown" | grep -q -F "qxgpx-convert $version" ||
        fail "--version was not shown on the console"
    grep -q -F "qxgpx-convert $version" "$folder/pipe.txt" || fail "--version did not reach the pipe"
    if grep -q -F "$prompt" "$transcript"; then fail "a key was asked for in cmd's console"; fi
    grep -q -F 'log.csv → piped.gpx：' "$folder/err.txt" || fail "no summary in err.txt"
    valid_gpx "$folder/log.gpx"
    cmp "$folder/log.gpx" "$folder/out.gpx" || fail "the GPX on the console's run differs"
    cmp "$folder/log.gpx" "$folder/piped.gpx" || fail "the GPX with errors redirected differs"
    ;;
wildcards)
    folder="$work/我的 旅行"
    mkdir "$folder"
    cp "$program" "$folder/qxgpx-convert.exe"
    for name in 第一天 '第二天 早上' 回程; do cp "$log" "$folder/$name.csv"; done
    echo notes >"$folder/說明.txt"
    printf '%s\r\n' '@echo off' \
        'qxgpx-convert.exe -j 1 *.csv 2> err.txt' '> convert.rc echo %ERRORLEVEL%' \
        'qxgpx-convert.exe nothing*.csv 2> none.txt' '> none.rc echo %ERRORLEVEL%' \
        >"$folder/run.bat"
    run_in_console "$folder"
    expect_status convert.rc "$folder" 0
    expect_status none.rc "$folder" 1
    # In the order of their names' bytes in UTF-8: 回 U+56DE before 第 U+7B2C, 一 before 二.
    grep -o '^[^ ]*\( 早上\)\?\.csv → ' "$folder/err.txt" >"$work/order" || true
    printf '%s\n' '回程.csv → ' '第一天.csv → ' '第二天 早上.csv → ' >"$work/expected"
    cmp -s "$work/order" "$work/expected" || {
        cat "$folder/err.txt" >&2
        fail "the logs were not converted each once in name order"
    }
    for name in 第一天 '第二天 早上' 回程; do
        valid_gpx "$folder/$name.gpx"
        cmp "$folder/回程.gpx" "$folder/$name.gpx" || fail "$name.gpx differs"
    done
    [ ! -e "$folder/說明.gpx" ] || fail "a file the pattern does not match was converted"
    grep -q -F 'qxgpx-convert：找不到來源檔「nothing*.csv」' "$folder/none.txt" ||
        fail "a pattern that matches nothing was not told as a missing source"
    ;;
own_console)
    folder=$work/own
    mkdir "$folder"
    cp "$program" "$folder/qxgpx-convert.exe"
    # No key to read, or nothing shown on the console: the program ends by itself.
    for streams in '</dev/null' '>out.txt 2>err.txt'; do
        status=0
        (cd "$folder" && timeout -k 10 300 script -q -e -c \
            "\"$wine\" qxgpx-convert.exe --version $streams" /dev/null \
            </dev/null >"$transcript" 2>&1) || status=$?
        [ "$status" -ne 124 ] || fail "with $streams it waited for a key"
        [ "$status" -eq 0 ] || fail "with $streams it ended with $status"
        if grep -q -F "$prompt" "$transcript"; then fail "with $streams a key was asked for"; fi
    done
    # The key is given through a FIFO only once the prompt is on the console: until then the
    # program must still be waiting.
    mkfifo "$work/keys"
    (cd "$folder" && exec timeout -k 10 480 script -q -e -c \
        "\"$wine\" qxgpx-convert.exe --version" /dev/null <"$work/keys" >"$transcript" 2>&1) &
    session=$!
    exec 3>"$work/keys"
    waited=0
    until grep -q -F "$prompt" "$transcript"; do
        kill -0 "$session" 2>/dev/null || fail "it ended without asking for a key"
        waited=$((waited + 1))
        [ "$waited" -lt 1500 ] || fail "no prompt after five minutes"
        sleep 0.2
    done
    kill -0 "$session" 2>/dev/null || fail "it did not wait for the key"
    printf 'x' >&3
    exec 3>&-
    status=0
    wait "$session" || status=$?
    [ "$status" -eq 0 ] || fail "after the key it ended with $status"
    shown=$(sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' "$transcript" | tr -d '\r')
    printf '%s' "$shown" | grep -q -F "qxgpx-convert $version" || fail "--version was not shown"
    ;;
*)
    fail "unknown mode $mode"
    ;;
esac
echo "passed: $mode"
