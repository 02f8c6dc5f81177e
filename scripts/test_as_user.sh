#!/usr/bin/env bash
# Runs the fault tests of the given builds once more as an ordinary user, when run as root.
# As root those tests run qxgpx-convert as nobody, and skip (saying "as root") where nobody
# cannot reach the build, as in a checkout inside a folder of mode 0700 like /root; and no
# step of a test as root ever meets a folder it may not enter. Here the tests themselves run
# as nobody, on a copy of the programs and fixtures that nobody owns, in a fresh folder that
# does not depend on where the checkout lies; whatever they leave behind fails the stage.
# Not run as root, there is nothing to add: the normal run was an ordinary user's already.
# The signal tests are left out: they do the same for every user.
#
#   scripts/test_as_user.sh PRESET...    (built already: dev, asan, tsan)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
user=nobody

if [ "$(id -u)" -ne 0 ]; then
  echo "not root: the fault tests ran as $(id -un) already"
  exit 0
fi
if ! id "$user" >/dev/null 2>&1; then
  echo "no user $user here: the fault tests as an ordinary user are left out"
  exit 0
fi
group="$(id -g "$user")"
if command -v runuser >/dev/null; then
  as_user=(runuser -u "$user" --)
elif command -v setpriv >/dev/null; then
  as_user=(setpriv --reuid="$user" --regid="$group" --clear-groups --)
else
  echo "neither runuser nor setpriv here: the fault tests as an ordinary user are left out"
  exit 0
fi

copy="$(mktemp -d -p /tmp qxgpx-as-user.XXXXXX)"
trap 'rm -rf "$copy"' EXIT

for preset in "$@"; do
  build="$root/build/$preset"
  place="$copy/$preset"
  mkdir -p "$place/data" "$place/tmp"
  cp "$build/cli/qxgpx-convert" "$build/tests/faults/qxgpx_fault_tests" \
    "$build/tests/faults/libqxgpx_call_gate_shim.so" "$place/"
  cp "$root"/tests/data/* "$root/tests/lsan.supp" "$place/data/"
  chown -R "$user:$group" "$copy"

  echo "-- $preset: qxgpx_fault_tests as $user"
  # A bare environment, no locale among it: what the tests need is named here.
  status=0
  (cd "$place" && "${as_user[@]}" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin \
    HOME="$place" TMPDIR="$place/tmp" \
    QXGPX_CONVERT_PROGRAM="$place/qxgpx-convert" \
    QXGPX_CALL_GATE_SHIM="$place/libqxgpx_call_gate_shim.so" \
    QXGPX_TEST_DATA="$place/data" QXGPX_GPX_SCHEMA="$place/data/gpx.xsd" \
    ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$place/data/lsan.supp" \
    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    ./qxgpx_fault_tests --gtest_brief=1 --gtest_filter='-*Signal*') || status=$?
  if [ "$status" -ne 0 ]; then
    echo "the fault tests of $preset failed as $user (status $status)" >&2
    exit 1
  fi
  left="$(find "$place/tmp" -mindepth 1 -maxdepth 1)"
  if [ -n "$left" ]; then
    echo "the fault tests of $preset left behind, as $user:" >&2
    echo "$left" >&2
    exit 1
  fi
  rm -rf "$place"
done
