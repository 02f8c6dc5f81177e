#!/usr/bin/env bash
# Installs what is missing, builds, and opens the window. Without a desktop it says so and
# shows the command-line converter on the bundled example log instead.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
scripts/ensure_packages.sh
if ! cmake --preset release >/dev/null || ! cmake --build --preset release -j"$(nproc)"; then
  echo "建置失敗，無法開啟視窗：請看上面的錯誤訊息。" >&2
  exit 1
fi
window=build/release/app/qxgpx
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  if [ ! -x "$window" ]; then
    echo "建置完成，卻沒有視窗程式 $window（是否以 -DQXGPX_BUILD_UI=OFF 設定過？）。" >&2
    exit 1
  fi
  exec "$window" "$@"
fi
echo "沒有可用的桌面（DISPLAY 與 WAYLAND_DISPLAY 都未設定），無法開啟視窗。"
echo "在有桌面的電腦上執行本命令即可開啟視窗；或以 xvfb-run scripts/run.sh 在虛擬畫面中執行。"
echo "以下改用命令列轉檔程式轉換範例檔 tests/data/example.csv，結果的開頭如下："
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
build/release/cli/qxgpx-convert -d "$out" tests/data/example.csv
head -n 12 "$out/example.gpx"
