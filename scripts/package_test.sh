#!/usr/bin/env bash
# Opt-in, as root, a few minutes: builds the Debian package and checks it with lintian (an
# error fails, the rest is printed), installs it with apt-get into a clean Debian 12 root
# made by debootstrap, checks the installed desktop entries and metainfo with
# desktop-file-validate and appstreamcli, and that the bash completion, sourced by the root's
# own bash, registers itself, and checks there that qxgpx-convert converts the examples byte for
# byte as the build does, and that the window opens under Xvfb drawn pixel for pixel as the
# build draws it here, whose layout tests check that every text is whole.
#   scripts/package_test.sh [BUILD_DIR]      (BUILD_DIR of the release preset by default)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
build="${1:-build/release}"
if [ "$(id -u)" -ne 0 ]; then
  echo "須以 root 執行：debootstrap 與 chroot 需要。" >&2
  exit 1
fi
scripts/ensure_packages.sh
scripts/ensure_packages.sh scripts/packages-package-test.txt
source scripts/lib/debian_root.sh

echo "== package"
if [ -z "${1:-}" ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release -j"$(nproc)"
fi
rm -f "$build"/qxgpx_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb="$(ls "$build"/qxgpx_*_amd64.deb)"
echo "$deb"

echo "== lintian"
# Every tag down to the notes (I:), which docs/releasing.md lists.
lintian --pedantic --display-info "$deb" | tee "$build/lintian.txt" || true
if grep -q '^E:' "$build/lintian.txt"; then
  echo "lintian 回報錯誤。" >&2
  exit 1
fi

servers=()
debian_root_on_exit() {
  for server in "${servers[@]}"; do kill "$server" 2>/dev/null || true; done
  for server in "${servers[@]}"; do wait "$server" 2>/dev/null || true; done
}
debian_root_begin qxgpx-package

echo "== clean Debian 12 root"
debian_root_make
"${inside[@]}" apt-get update -qq

echo "== apt-get install ./$(basename "$deb")"
cp "$deb" "$system/tmp/"
"${inside[@]}" sh -c "cd /tmp && apt-get install -y -q ./$(basename "$deb")" >"$work/install.log" 2>&1 ||
  { tail -n 30 "$work/install.log" >&2; exit 1; }
echo "installed with $(grep -c '^Setting up' "$work/install.log") packages it needs"
# Tools for the checks only, after the package, so that they did not help it install.
"${inside[@]}" apt-get install -y -q --no-install-recommends xvfb xauth x11-apps xdotool >/dev/null

echo "== the desktop's papers, as installed"
for entry in "$system"/usr/share/applications/qxgpx*.desktop; do
  desktop-file-validate "$entry"
done
appstreamcli validate --no-net "$system"/usr/share/metainfo/*.metainfo.xml
# The completion alone, in the root's bash, without the bash-completion package.
"${inside[@]}" bash -c \
  'source /usr/share/bash-completion/completions/qxgpx-convert; complete -p qxgpx-convert' |
  grep -q ' qxgpx-convert$' || { echo "安裝的 bash 補全沒有登記 qxgpx-convert。" >&2; exit 1; }
echo "desktop entries, metainfo and the bash completion: as they should be"

echo "== qxgpx-convert"
for example in tests/data/example.csv tests/data/worked_example.csv; do
  name="$(basename "$example" .csv)"
  cp "$example" "$system/tmp/$name.csv"
  "${inside[@]}" qxgpx-convert -q -o "/tmp/$name.gpx" "/tmp/$name.csv"
  "$build/cli/qxgpx-convert" -q -f -o "$work/$name.gpx" "$example"
  cmp "$system/tmp/$name.gpx" "$work/$name.gpx"
  echo "$example: identical"
done
cmp "$system/tmp/worked_example.gpx" tests/data/worked_example.gpx

echo "== the window under Xvfb"
# Starts Xvfb and the window on it through the command "$@", and writes the screen to $1
# once the window shows. The display's number is chosen by the server, free on both sides of the chroot.
shoot() {
  local picture="$1" folder="$2" program="$3"
  shift 3
  rm -f "$folder/display"
  "$@" Xvfb -displayfd 3 -screen 0 640x360x24 -nolisten tcp 3>"$folder/display" \
    2>/dev/null &
  servers+=("$!")
  for _ in $(seq 100); do [ -s "$folder/display" ] && break; sleep 0.1; done
  local display=":$(cat "$folder/display")"
  "$@" env DISPLAY="$display" QT_QPA_PLATFORM=xcb "$program" &
  servers+=("$!")
  "$@" timeout 30 env DISPLAY="$display" xdotool search --sync --onlyvisible --name 'GPS資料轉檔' \
    >/dev/null
  # The window paints a moment after it maps.
  sleep 1
  "$@" env DISPLAY="$display" xwd -root -silent >"$picture"
}
shoot "$work/installed.xwd" "$system/tmp" /usr/bin/qxgpx "${inside[@]}"
shoot "$work/built.xwd" "$work" "$root/$build/app/qxgpx" env
convert "xwd:$work/installed.xwd" "png:$build/package-window.png"
convert "xwd:$work/built.xwd" "png:$build/build-window.png"
differing="$(compare -metric AE "$build/package-window.png" "$build/build-window.png" null: 2>&1 ||
  true)"
if [ "$differing" != "0" ]; then
  echo "安裝的視窗與建置的視窗有 $differing 個像素不同：見 $build/package-window.png 與 $build/build-window.png" >&2
  exit 1
fi
echo "the installed window is drawn as the built one: $build/package-window.png"
echo "Package test passed."
