# shellcheck shell=bash
# Sourced by the scripts that check something in a clean Debian 12 root, as root: makes a
# minbase bookworm root with debootstrap in a folder of its own, mounts what programs inside
# need, and removes it all again on exit, never through a mount left in place.
#
#   debian_root_begin PREFIX     a new folder $work (/var/tmp/PREFIX.XXXXXX), $system in it,
#                                and the cleanup on EXIT
#   debian_root_make [shm] [sys] debootstrap into $system, /proc and /dev/pts mounted, a tmpfs
#                                on /dev/shm and sysfs on /sys when asked; sets $inside
#   debian_root_mount ARGS... TARGET   one more mount (as `mount ARGS TARGET`), undone on exit
#
# A script that has more to end on exit (servers, a wineserver) defines debian_root_on_exit,
# which the cleanup calls first.

# Makes $work and $system and sets the cleanup.
debian_root_begin() {
  work="$(mktemp -d "/var/tmp/$1.XXXXXX")"
  system="$work/root"
  debian_root_mounts=()
  trap debian_root_cleanup EXIT
}

debian_root_cleanup() {
  if declare -F debian_root_on_exit >/dev/null; then debian_root_on_exit || true; fi
  local mount i
  # The last made first: a mount inside another goes before it.
  for ((i = ${#debian_root_mounts[@]} - 1; i >= 0; i--)); do
    mount="${debian_root_mounts[i]}"
    mountpoint -q "$mount" && { umount "$mount" || true; }
  done
  # Never removes what a mount left in place could reach.
  if grep -q " $work/" /proc/mounts; then
    echo "仍有掛載點，保留 $work" >&2
  else
    rm -rf --one-file-system "$work"
  fi
}

# Mounts as `mount ARGS... TARGET` and remembers TARGET for the cleanup.
debian_root_mount() {
  local target="${*: -1}"
  mkdir -p "$target"
  mount "$@"
  debian_root_mounts+=("$target")
}

# Makes the root. "shm" mounts a tmpfs on /dev/shm (chromium's shared memory), "sys" mounts
# sysfs on /sys (what Qt and chromium read of the machine).
debian_root_make() {
  debootstrap --variant=minbase bookworm "$system" >"$work/debootstrap.log" 2>&1 ||
    { tail -n 20 "$work/debootstrap.log" >&2; exit 1; }
  # The archive as Debian's installer sets it up, with the updates and the security archive:
  # a Debian 12 machine's chromium and firefox-esr are those of the security archive.
  cat >"$system/etc/apt/sources.list" <<'LIST'
deb http://deb.debian.org/debian bookworm main
deb http://deb.debian.org/debian bookworm-updates main
deb http://deb.debian.org/debian-security bookworm-security main
LIST
  debian_root_mount -t proc proc "$system/proc"
  debian_root_mount -t devpts -o newinstance,ptmxmode=0666 devpts "$system/dev/pts"
  local extra
  for extra in "$@"; do
    case "$extra" in
      shm) debian_root_mount -t tmpfs -o mode=1777,nosuid,nodev shm "$system/dev/shm" ;;
      sys) debian_root_mount -t sysfs -o ro sysfs "$system/sys" ;;
      *) echo "debian_root_make: unknown mount $extra" >&2; exit 2 ;;
    esac
  done
  # A command, not a function, so that a program started through it in the background is the
  # process $! names, and the caller's cleanup can end it.
  inside=(chroot "$system" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LC_ALL=C.UTF-8
    DEBIAN_FRONTEND=noninteractive HOME=/root)
}
