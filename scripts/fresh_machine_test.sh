#!/usr/bin/env bash
# Opt-in, as root, about 20 minutes: the README's way in, tried as a newcomer on a fresh
# machine. Makes a minbase Debian 12 root (debootstrap), installs git there and clones HEAD
# of this checkout into it, runs the README's test command, scripts/test.sh, as root with no
# locale set (as after `su -`), then builds the dev and windows presets again and runs their
# tests as an ordinary user of that root, in a clone of its own, also with no locale set.
# Prints each step's wall time and result; the logs stay in build/fresh-machine/.
#   scripts/fresh_machine_test.sh [--download]
# The root's package downloads are taken from this machine's apt cache where it has them
# (hard links, nothing shared), unless --download asks that all come from the archive.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
download=no
case "${1:-}" in
  "") ;;
  --download) download=yes ;;
  *) echo "用法：scripts/fresh_machine_test.sh [--download]" >&2; exit 2 ;;
esac
if [ "$(id -u)" -ne 0 ]; then
  echo "須以 root 執行：debootstrap 與 chroot 需要。" >&2
  exit 1
fi
scripts/ensure_packages.sh <(printf '%s\n' debootstrap git)
source scripts/lib/debian_root.sh
logs="$root/build/fresh-machine"
rm -rf "$logs"
mkdir -p "$logs"
started=$SECONDS

debian_root_begin qxgpx-fresh
echo "== a minbase Debian 12 root"
# chromium needs /dev/shm; Qt, chromium and wine read /sys.
debian_root_make shm sys
if [ "$download" = no ]; then
  cp -l /var/cache/apt/archives/*.deb "$system/var/cache/apt/archives/" 2>/dev/null || true
fi
# The certificate authorities this machine added (a network that inspects TLS, say): the
# root's ca-certificates takes them in when scripts/test.sh installs it, so that npm reaches
# its registry from the root as it does from here.
mkdir -p "$system/usr/local/share/ca-certificates"
cp /usr/local/share/ca-certificates/*.crt "$system/usr/local/share/ca-certificates/" 2>/dev/null ||
  true
# What a newcomer clones: this checkout's HEAD, as a bundle that root and the ordinary user
# alike may clone (git refuses a repository another user owns).
git bundle create "$system/srv/qxgpx.bundle" HEAD "$(git symbolic-ref -q HEAD || echo HEAD)" \
  2>/dev/null
chmod 644 "$system/srv/qxgpx.bundle"
echo "HEAD $(git rev-parse --short HEAD), $(git log -1 --format=%s)"

# Runs a login shell of USER in the root, its environment only what a login gives (no
# LANG, no LC_*), with COMMAND; its output goes to the log NAME.
as_login() {
  local user="$1" name="$2" command="$3"
  chroot "$system" env -i /sbin/runuser -l "$user" -c "$command" </dev/null >"$logs/$name.log" 2>&1
}
failed=()
# Runs step NAME (as_login USER NAME COMMAND), printing its time and result.
step() {
  local name="$2" begun=$SECONDS
  if as_login "$@"; then
    echo "$name: passed in $(((SECONDS - begun) / 60)) min $(((SECONDS - begun) % 60)) s"
  else
    echo "$name: FAILED (exit $?) in $(((SECONDS - begun) / 60)) min $(((SECONDS - begun) % 60)) s; the end of $logs/$name.log:"
    tail -n 40 "$logs/$name.log" | sed 's/^/    /'
    failed+=("$name")
  fi
}

echo "== as root: git, the clone, scripts/test.sh"
step root git 'apt-get update && apt-get install -y git'
step root clone 'git clone /srv/qxgpx.bundle qxgpx'
[ "${#failed[@]}" -eq 0 ] || { echo "Fresh machine test FAILED: ${failed[*]}." >&2; exit 1; }
step root test.sh 'cd qxgpx && scripts/test.sh'

echo "== as an ordinary user: the dev and windows presets"
chroot "$system" useradd -m -s /bin/bash tester
step tester user-clone 'git clone /srv/qxgpx.bundle qxgpx'
step tester user-dev 'cd qxgpx && cmake --preset dev && cmake --build --preset dev -j"$(nproc)" &&
  ctest --preset dev -j"$(nproc)"'
# The wine prefix made once before the tests share it, as scripts/test.sh makes it.
step tester user-windows 'cd qxgpx && cmake --preset windows &&
  cmake --build --preset windows -j"$(nproc)" &&
  export WINEPREFIX="$PWD/build/windows/wine-prefix" WINEDEBUG=-all &&
  mkdir -p "$WINEPREFIX" && { /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1 || true; } &&
  ctest --preset windows -j"$(nproc)"; status=$?; /usr/lib/wine/wineserver --wait; exit $status'

echo "wall time: $(((SECONDS - started) / 60)) min $(((SECONDS - started) % 60)) s"
if [ "${#failed[@]}" -ne 0 ]; then
  echo "Fresh machine test FAILED: ${failed[*]} (logs in $logs)." >&2
  exit 1
fi
echo "Fresh machine test passed."
