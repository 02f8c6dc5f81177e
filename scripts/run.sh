#!/usr/bin/env bash
# Installs what is missing, builds, and opens the window. Without a desktop it says so and
# shows the command-line converter on the bundled example log instead.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
scripts/ensure_packages.sh
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x build/release/app/qxgpx ]; then
  exec build/release/app/qxgpx "$@"
fi
echo "沒有可用的桌面(DISPLAY 未設定),無法開啟視窗。"
echo "在有桌面的電腦上執行本命令即可開啟視窗;或以 xvfb-run scripts/run.sh 在虛擬畫面中執行。"
echo "以下改用命令列轉檔程式轉換範例檔 tests/data/example.csv:"
out="$(mktemp -d)"
build/release/cli/qxgpx-convert -d "$out" tests/data/example.csv
echo "結果: $out/example.gpx"
head -n 12 "$out/example.gpx"
