#!/usr/bin/env bash
# Builds the downloads from a clean tree into release/qxgpx-VERSION/ and prints that folder's
# path as its last line: the Debian package, the Windows zip and installer, the page's zip,
# THIRD-PARTY-NOTICES.txt and SHA256SUMS. The version is project(VERSION) of CMakeLists.txt.
#   scripts/release.sh [--allow-dirty]
# scripts/release_test.sh checks what it made as installed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
export LC_ALL=C.UTF-8

allow_dirty=0
for argument in "$@"; do
  case "$argument" in
    --allow-dirty) allow_dirty=1 ;;
    -h | --help) sed -n '2,6p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "不認得的參數：$argument（只接受 --allow-dirty）" >&2; exit 2 ;;
  esac
done

# What is released must be what the commit holds.
changes="$(git status --porcelain --untracked-files=normal)"
if [ -n "$changes" ] && [ "$allow_dirty" -eq 0 ]; then
  echo "工作目錄有尚未提交的變更，發行檔只從乾淨的樹建置：" >&2
  echo "$changes" >&2
  echo "請先提交或還原這些變更；確定要用目前的檔案建置時，加上 --allow-dirty。" >&2
  exit 1
fi

scripts/ensure_packages.sh
scripts/ensure_packages.sh scripts/packages-release.txt
# The same commit gives the same bytes wherever and whenever it is built: every time stamped
# into a download is the commit's, and nothing depends on the zone, the locale or the umask.
SOURCE_DATE_EPOCH="$(git log -1 --format=%ct)"
export SOURCE_DATE_EPOCH TZ=UTC
umask 022
jobs="$(nproc)"
# Every download from builds of its own, made afresh.
builds="$root/build/dist"
rm -rf "$builds"
common=(-DQXGPX_BUILD_TESTS=OFF -DQXGPX_DOWNLOADS=ON)

echo "== the page (web preset)"
cmake --preset web -B "$builds/web" "${common[@]}" >/dev/null
cmake --build "$builds/web" -j"$jobs"
page="$builds/web/web/qxgpx.html"
(cd "$builds/web" && cpack -G ZIP >/dev/null)

echo "== Windows (windows preset): the zip and the installer"
cmake --preset windows -B "$builds/windows" "${common[@]}" -DQXGPX_PAGE="$page" >/dev/null
cmake --build "$builds/windows" -j"$jobs" --target all qxgpx_installer
(cd "$builds/windows" && cpack -G ZIP >/dev/null)

echo "== Debian package (release preset)"
cmake --preset release -B "$builds/linux" "${common[@]}" -DQXGPX_PAGE="$page" >/dev/null
cmake --build "$builds/linux" -j"$jobs"
(cd "$builds/linux" && cpack -G DEB >/dev/null)

version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$builds/linux/CMakeCache.txt")"
[ -n "$version" ] || { echo "找不到版本號（CMakeCache.txt 沒有 CMAKE_PROJECT_VERSION）。" >&2; exit 1; }
out="$root/release/qxgpx-$version"
rm -rf "$out"
mkdir -p "$out"
artefacts=("qxgpx_${version}_amd64.deb" "qxgpx-$version-windows-x64.zip"
  "qxgpx-$version-windows-x64-setup.exe" "qxgpx-$version-web.zip")
cp "$builds/linux/qxgpx_${version}_amd64.deb" "$builds/windows/qxgpx-$version-windows-x64.zip" \
  "$builds/windows/qxgpx-$version-windows-x64-setup.exe" "$builds/web/qxgpx-$version-web.zip" \
  "$builds/linux/THIRD-PARTY-NOTICES.txt" "$out/"
(cd "$out" && sha256sum "${artefacts[@]}" >SHA256SUMS)
echo "== release/qxgpx-$version"
(cd "$out" && ls -l --time-style=+ "${artefacts[@]}" THIRD-PARTY-NOTICES.txt SHA256SUMS | awk '{ print $5, $NF }')
echo "$out"
