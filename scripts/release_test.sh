#!/usr/bin/env bash
# Opt-in, as root, a few minutes: checks the downloads that scripts/release.sh made as a user
# gets them. SHA256SUMS holds; every artefact and program gives project(VERSION); in a fresh
# wine prefix the Windows zip, unpacked into a folder named in Chinese with a space, converts
# logs named in Chinese byte for byte as the Linux build does; the installer, run with /S
# /CurrentUser, puts the same files under %LOCALAPPDATA%\Programs\qxgpx with the user's
# Start-menu entries, the uninstaller entry in HKCU, (with /PATH) the folder on the user's PATH
# and (with /OPENWITH) the verb on .csv files, writing nothing in HKLM or Program Files, and
# its uninstaller with /S leaves the user's files and HKCU as they were; with /S /AllUsers it
# does the same under Program Files\qxgpx, HKLM and the system PATH; the page of the web zip, opened from disk in chromium, converts the worked example
# byte for byte; the .deb passes lintian with no error and no warning, and installed into a
# clean Debian 12 root (debootstrap) its qxgpx-convert and /usr/share/qxgpx/qxgpx.html, in
# that root's own chromium, convert as the build does.
#   scripts/release_test.sh [RELEASE_FOLDER]     (release/qxgpx-VERSION by default)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
export LC_ALL=C.UTF-8
if [ "$(id -u)" -ne 0 ]; then
  echo "須以 root 執行：debootstrap 與 chroot 需要。" >&2
  exit 1
fi
scripts/ensure_packages.sh
scripts/ensure_packages.sh scripts/packages-package-test.txt
scripts/ensure_packages.sh scripts/packages-release.txt
source scripts/lib/debian_root.sh

builds="$root/build/dist"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$builds/linux/CMakeCache.txt" 2>/dev/null || true)"
release="${1:-$root/release/qxgpx-$version}"
if [ -z "$version" ] || [ ! -f "$release/SHA256SUMS" ]; then
  echo "找不到 scripts/release.sh 的發行檔（$release）：請先執行 scripts/release.sh。" >&2
  exit 1
fi
release="$(cd "$release" && pwd)"
native="$builds/linux/cli/qxgpx-convert"

debian_root_on_exit() {
  [ -n "${WINEPREFIX:-}" ] && /usr/lib/wine/wineserver -k 2>/dev/null || true
}
debian_root_begin qxgpx-release
shared="$work/shared"
fail() {
  echo "$*" >&2
  exit 1
}

echo "== SHA256SUMS"
(cd "$release" && sha256sum -c SHA256SUMS)
[ "$(wc -l <"$release/SHA256SUMS")" -eq 4 ] || fail "SHA256SUMS 應列出 4 個檔案"
deb="$release/qxgpx_${version}_amd64.deb"
zip="$release/qxgpx-$version-windows-x64.zip"
setup="$release/qxgpx-$version-windows-x64-setup.exe"
web="$release/qxgpx-$version-web.zip"

echo "== the version, $version, everywhere"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the .deb's Version is not $version"
"$native" --version | grep -qF "$version" || fail "qxgpx-convert --version does not give $version"

# The logs the programs convert: the worked example and a generated log, named in Chinese.
logs="$work/logs"
mkdir -p "$logs"
cp tests/data/worked_example.csv "$logs/範例 記錄.csv"
"$builds/linux/bench/qxgpx-genlog" -n 200000 -s 7 -o "$logs/產生的 記錄.csv"
"$native" -q -o "$logs/範例 記錄.gpx" "$logs/範例 記錄.csv"
cmp "$logs/範例 記錄.gpx" tests/data/worked_example.gpx
"$native" -q -o "$logs/產生的 記錄.gpx" "$logs/產生的 記錄.csv"

export WINEPREFIX="$work/wine-prefix" WINEDEBUG=-all
# No menu entries of the host made for the Start-menu shortcuts.
export WINEDLLOVERRIDES="winemenubuilder.exe=d"
wine=/usr/lib/wine/wine64
mkdir -p "$WINEPREFIX"
"$wine" wineboot --init >/dev/null 2>&1
/usr/lib/wine/wineserver --wait
drive_c="$WINEPREFIX/drive_c"
# Runs qxgpx-convert.exe of folder $1 on the logs, in the folder itself, by relative names.
# Its input is no terminal: started by wine alone on one, it has a console of its own, as from
# Explorer, and would wait for a key at its end.
convert_on_windows() {
  local folder="$1"
  for name in "範例 記錄" "產生的 記錄"; do
    cp "$logs/$name.csv" "$folder/$name.csv"
    (cd "$folder" && "$wine" ./qxgpx-convert.exe -q -o "$name 輸出.gpx" "$name.csv" </dev/null)
    cmp "$folder/$name 輸出.gpx" "$logs/$name.gpx" || fail "$folder: $name 與 Linux 的結果不同"
    rm "$folder/$name.csv" "$folder/$name 輸出.gpx"
    echo "$name.csv: identical to Linux"
  done
  "$wine" "$folder/qxgpx-convert.exe" --version </dev/null | tr -d '\r' | grep -qF "$version" ||
    fail "qxgpx-convert.exe --version does not give $version"
}
# The files of the downloads, by name.
windows_files=(qxgpx.exe qxgpx-convert.exe qxgpx.html 讀我.txt LICENSE.txt THIRD-PARTY-NOTICES.txt)

echo "== the Windows zip, in a fresh wine prefix"
unpacked="$drive_c/users/下載 資料"
mkdir -p "$unpacked"
(cd "$unpacked" && unzip -q "$zip")
zip_folder="$unpacked/qxgpx-$version-windows-x64"
diff <(cd "$zip_folder" && ls | sort) <(printf '%s\n' "${windows_files[@]}" | sort) ||
  fail "the zip holds other files than it should (above)"
head -c 3 "$zip_folder/讀我.txt" | cmp -s - <(printf '\xef\xbb\xbf') || fail "讀我.txt has no byte-order mark"
[ "$(grep -c $'\r$' "$zip_folder/讀我.txt")" -eq "$(wc -l <"$zip_folder/讀我.txt")" ] ||
  fail "讀我.txt has lines that do not end in CR LF"
convert_on_windows "$zip_folder"

# The values of a registry file of the prefix, each on a line with its key, without the times
# wine stamps on the keys it saves and without the device classes of its display driver, which
# it writes again whenever a program starts; and the files under a folder, but for the
# temporary folder, where the uninstaller runs a copy of itself that Windows removes later.
registry() {
  awk '/^\[/ { key = $0; sub(/\] [0-9]+$/, "]", key); print key; next }
    /^#/ || /^$/ { next }
    { print key "\t" $0 }' "$WINEPREFIX/$1" |
    grep -vF '[System\\CurrentControlSet\\Control\\Class\\' | sort
}
files_under() { (cd "$1" && find . -name Temp -prune -o -print | sort); }
# The default value of key $1, or nothing: exported to a file, since reg query gives the
# Chinese in the console's code page, as question marks through a pipe.
registered() {
  rm -f "$work/key.reg"
  "$wine" reg export "$1" "$("$wine" winepath -w "$work/key.reg" | tr -d '\r')" /y >/dev/null 2>&1 ||
    return 0
  iconv -f UTF-16 -t UTF-8 "$work/key.reg" | tr -d '\r' | sed -n '4,/^$/ s/^@="\(.*\)"$/\1/p' |
    sed 's/\\\(.\)/\1/g'
}
menu_entries=("GPS資料轉檔 for QX-318K" "GPS資料轉檔 (網頁版)" "qxgpx-convert 說明")
uninstall_key='Software\Microsoft\Windows\CurrentVersion\Uninstall\qxgpx'
csv_verb='Software\Classes\SystemFileAssociations\.csv\shell\qxgpx'
# Checks the install in folder $1 (C:\ path $2) whose keys are under hive $3: the files, the
# uninstaller, the Start-menu entries of folder $4, the uninstaller entry, PATH of key $5 and
# the verb on .csv files; then converts with it.
check_install() {
  local folder="$1" windows_folder="$2" hive="$3" menu="$4" environment="$5" name shortcut
  for name in "${windows_files[@]}"; do
    cmp "$folder/$name" "$zip_folder/$name" || fail "installed $name differs from the zip's"
  done
  [ -f "$folder/uninstall.exe" ] || fail "no uninstall.exe"
  for shortcut in "${menu_entries[@]}"; do
    [ -f "$menu/$shortcut.lnk" ] || fail "no Start-menu entry $shortcut"
  done
  "$wine" reg query "$hive\\$uninstall_key" /v DisplayVersion | tr -d '\r' |
    grep -q "REG_SZ *$version\$" || fail "Programs and Features does not show $version"
  "$wine" reg query "$hive\\$uninstall_key" /v QuietUninstallString | grep -qF 'uninstall.exe" /S' ||
    fail "no quiet uninstall"
  "$wine" reg query "$environment" /v Path | tr -d '\r' | grep -qiF -- "$windows_folder" ||
    fail "the folder was not added to PATH ($environment)"
  [ "$(registered "$hive\\$csv_verb")" = "以 GPS資料轉檔 開啟" ] || fail "no verb 以 GPS資料轉檔 開啟 on .csv"
  [ "$(registered "$hive\\$csv_verb\\command")" = "\"$windows_folder\\qxgpx.exe\" \"%1\"" ] ||
    fail "the verb on .csv does not start $windows_folder\\qxgpx.exe with the file"
  convert_on_windows "$folder"
}

echo "== the installer for me, /S /CurrentUser /PATH /OPENWITH: nothing in HKLM or Program Files"
local_app_data="$("$wine" cmd /c echo %LOCALAPPDATA% | tr -d '\r')"
user_folder="$("$wine" winepath -u "$local_app_data" | tr -d '\r')"
user_folder="${user_folder%/AppData/Local*}"
[ -d "$user_folder" ] || fail "no profile folder for %LOCALAPPDATA% ($local_app_data)"
/usr/lib/wine/wineserver --wait
registry system.reg >"$work/system-before.reg"
registry user.reg >"$work/user-before.reg"
files_under "$drive_c/Program Files" >"$work/program-files-before"
files_under "$drive_c/ProgramData" >"$work/program-data-before"
files_under "$user_folder" >"$work/profile-before"
"$wine" "$setup" /S /CurrentUser /PATH /OPENWITH
/usr/lib/wine/wineserver --wait
diff "$work/system-before.reg" <(registry system.reg) || fail "the install for me wrote HKLM (above)"
diff "$work/program-files-before" <(files_under "$drive_c/Program Files") ||
  fail "the install for me wrote Program Files (above)"
diff "$work/program-data-before" <(files_under "$drive_c/ProgramData") ||
  fail "the install for me wrote ProgramData (above)"
installed="$user_folder/AppData/Local/Programs/qxgpx"
check_install "$installed" "$local_app_data\\Programs\\qxgpx" HKCU \
  "$user_folder/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/qxgpx" 'HKCU\Environment'

echo "== its uninstaller, /S"
"$wine" "$local_app_data\\Programs\\qxgpx\\uninstall.exe" /S
/usr/lib/wine/wineserver --wait
[ ! -e "$installed" ] || fail "left behind: $(find "$installed")"
diff "$work/profile-before" <(files_under "$user_folder") || fail "files left behind (above)"
diff "$work/user-before.reg" <(registry user.reg) || fail "HKCU is not as it was (above)"
echo "nothing left behind"

echo "== the installer for everyone, /S /AllUsers /PATH /OPENWITH"
environment='HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment'
path_before="$("$wine" reg query "$environment" /v Path | tr -d '\r' | grep -i ' Path ')"
registry system.reg >"$work/system-before.reg"
registry user.reg >"$work/user-before.reg"
"$wine" "$setup" /S /AllUsers /PATH /OPENWITH
/usr/lib/wine/wineserver --wait
installed="$drive_c/Program Files/qxgpx"
menu="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/qxgpx"
check_install "$installed" 'C:\Program Files\qxgpx' HKLM "$menu" "$environment"
"$wine" reg query "$environment" /v Path | tr -d '\r' | grep -qF ';C:\Program Files\qxgpx' ||
  fail "the folder was not added to the end of PATH"

echo "== its uninstaller, /S"
"$wine" "C:\\Program Files\\qxgpx\\uninstall.exe" /S
/usr/lib/wine/wineserver --wait
[ ! -e "$installed" ] || fail "left behind: $(find "$installed")"
[ ! -e "$menu" ] || fail "left behind: $(find "$menu")"
if "$wine" reg query "HKLM\\$uninstall_key" >/dev/null 2>&1; then fail "the uninstaller entry is left"; fi
if "$wine" reg query "HKLM\\$csv_verb" >/dev/null 2>&1; then fail "the verb on .csv is left"; fi
[ "$("$wine" reg query "$environment" /v Path | tr -d '\r' | grep -i ' Path ')" = "$path_before" ] ||
  fail "PATH is not as it was"
# But for the uninstaller's copy of itself in the temporary folder, which it leaves to be
# removed at the next start (PendingFileRenameOperations).
diff <(grep -v PendingFileRenameOperations "$work/system-before.reg") \
  <(registry system.reg | grep -v PendingFileRenameOperations) || fail "HKLM is not as it was (above)"
diff "$work/user-before.reg" <(registry user.reg) || fail "the install for everyone left HKCU changed (above)"
echo "nothing left behind"
/usr/lib/wine/wineserver -k 2>/dev/null || true
unset WINEPREFIX

echo "== the page of the web zip, from file:// in chromium"
npm ci --prefix tests/web --no-audit --no-fund --loglevel=error
page_folder="$work/網頁 版"
mkdir -p "$page_folder"
(cd "$page_folder" && unzip -q "$web")
for name in qxgpx.html LICENSE.txt THIRD-PARTY-NOTICES.txt dist/index.html dist/qxgpx_engine.wasm; do
  [ -f "$page_folder/qxgpx-$version-web/$name" ] || fail "the web zip lacks $name"
done
QXGPX_NATIVE_BUILD="$builds/linux" node tests/release/page_check.mjs \
  "$page_folder/qxgpx-$version-web/qxgpx.html" "$version" "$logs/範例 記錄.csv"

echo "== lintian"
lintian --pedantic --info "$deb" | tee "$work/lintian.txt" || true
if grep -q -e '^E:' -e '^W:' "$work/lintian.txt"; then
  fail "lintian 回報錯誤或警告。"
fi

echo "== the .deb in a clean Debian 12 root"
debian_root_make
"${inside[@]}" apt-get update -qq
cp "$deb" "$system/tmp/"
"${inside[@]}" sh -c "cd /tmp && apt-get install -y -q ./$(basename "$deb")" >"$work/install.log" 2>&1 ||
  { tail -n 30 "$work/install.log" >&2; exit 1; }
echo "installed with $(grep -c '^Setting up' "$work/install.log") packages it needs"
[ "$("${inside[@]}" qxgpx-convert --version)" = "$("$native" --version)" ] ||
  fail "the installed qxgpx-convert gives another version"
for name in "範例 記錄" "產生的 記錄"; do
  cp "$logs/$name.csv" "$system/tmp/$name.csv"
  "${inside[@]}" qxgpx-convert -q -o "/tmp/$name.gpx" "/tmp/$name.csv"
  cmp "$system/tmp/$name.gpx" "$logs/$name.gpx"
  echo "$name.csv: identical"
done
"${inside[@]}" bash -c \
  'source /usr/share/bash-completion/completions/qxgpx-convert; complete -p qxgpx-convert' |
  grep -q ' qxgpx-convert$' || fail "the installed bash completion registers nothing"
for entry in "$system"/usr/share/applications/qxgpx*.desktop; do
  desktop-file-validate "$entry" || fail "desktop-file-validate: $entry"
done
appstreamcli validate --no-net "$system"/usr/share/metainfo/*.metainfo.xml ||
  fail "appstreamcli validate: the installed metainfo"
grep -qx 'Exec=sensible-browser /usr/share/qxgpx/qxgpx.html' \
  "$system/usr/share/applications/qxgpx-web.desktop" || fail "no menu entry for the page"
# The root's own chromium, installed after the package so that it did not help it install,
# is driven from here: a folder at the same path inside and out holds the logs, the browser's
# profile and what it saves.
"${inside[@]}" apt-get install -y -q --no-install-recommends chromium >"$work/chromium.log" 2>&1 ||
  { tail -n 30 "$work/chromium.log" >&2; exit 1; }
mkdir -p "$shared"
debian_root_mount --bind "$shared" "$system$shared"
cp "$logs/範例 記錄.csv" "$shared/"
cat >"$work/chromium-in-root" <<SCRIPT
#!/bin/sh
exec chroot "$system" env -i PATH=/usr/bin:/bin HOME=/root LC_ALL=C.UTF-8 chromium --disable-dev-shm-usage "\$@"
SCRIPT
chmod +x "$work/chromium-in-root"
TMPDIR="$shared" QXGPX_CHROMIUM="$work/chromium-in-root" QXGPX_NATIVE_BUILD="$builds/linux" \
  node tests/release/page_check.mjs /usr/share/qxgpx/qxgpx.html "$version" "$shared/範例 記錄.csv"
echo "Release test passed."
