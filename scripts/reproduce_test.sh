#!/usr/bin/env bash
# Opt-in, a few minutes: clones the commit checked out here twice, into two folders of
# different names and depths (the second on /dev/shm where it can be, a file system that
# lists and sizes folders otherwise), runs scripts/release.sh in each, one after the other,
# and compares their SHA256SUMS: the same commit must give the same downloads byte for byte.
# Uncommitted changes are not part of it. On a difference the two folders are kept.
#   scripts/reproduce_test.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
export LC_ALL=C.UTF-8
commit="$(git rev-parse HEAD)"
work="$(mktemp -d /var/tmp/qxgpx-reproduce.XXXXXX)"
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  elsewhere="$(mktemp -d /dev/shm/qxgpx-reproduce.XXXXXX)"
else
  elsewhere="$(mktemp -d "$work/elsewhere.XXXXXX")"
fi
first="$work/first"
second="$elsewhere/其他 資料夾/second clone"
mkdir -p "$(dirname "$second")"
keep=0
trap '[ "$keep" -eq 1 ] || rm -rf "$work" "$elsewhere"' EXIT

for clone in "$first" "$second"; do
  echo "== $commit in $clone"
  git clone -q --no-checkout "$root" "$clone"
  git -C "$clone" checkout -q "$commit"
  "$clone/scripts/release.sh" >"$clone.log" 2>&1 || { tail -n 30 "$clone.log" >&2; keep=1; exit 1; }
  folder="$(tail -n 1 "$clone.log")"
  cat "$folder/SHA256SUMS"
done
sums=("$first"/release/*/SHA256SUMS)
other=("$second"/release/*/SHA256SUMS)
if ! diff "${sums[0]}" "${other[0]}"; then
  keep=1
  echo "兩次建置的發行檔不同（上列）；兩個資料夾保留在 $work 與 $elsewhere" >&2
  exit 1
fi
echo "Both clones give the same downloads."
