#!/usr/bin/env bash
# Installs the Debian packages of scripts/packages.txt that are missing: with apt-get when
# run as root, otherwise by printing the exact commands that install them, with sudo and with
# su for a system without sudo, and stopping.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# The list is scripts/packages.txt, or the file given.
list="${1:-$here/packages.txt}"
mapfile -t wanted < <(grep -v -e '^#' -e '^[[:space:]]*$' "$list")
# Names that installed packages provide count as installed (npm comes with some nodejs builds).
provided="$(dpkg-query -W -f='${db:Status-Status} ${Provides}\n' 2>/dev/null |
  awk '$1 == "installed" { $1 = ""; print }' | tr ',' '\n' | sed 's/([^)]*)//; s/^ *//; s/ *$//')"
missing=()
for package in "${wanted[@]}"; do
  status="$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)"
  [ "$status" = "installed" ] || grep -qxF "$package" <<<"$provided" || missing+=("$package")
done
[ "${#missing[@]}" -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  install="apt-get install -y --no-install-recommends ${missing[*]}"
  {
    echo "缺少這些套件：${missing[*]}"
    echo "請以 root 安裝後再執行一次。有 sudo 時："
    echo "  sudo apt-get update && sudo $install"
    echo "沒有 sudo 時（輸入 root 的密碼）："
    echo "  su -c 'apt-get update && $install'"
  } >&2
  exit 1
fi
