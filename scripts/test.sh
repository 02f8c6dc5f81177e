#!/usr/bin/env bash
# Installs what is missing, checks the format of the C++ sources first, so that a slip is
# reported in seconds, then builds and runs every test: a normal build, the WebAssembly
# build with the page in chromium and firefox-esr, a build with address and undefined-behaviour
# sanitizers, one with the thread sanitizer for the engine, the command line and the faults,
# the Windows build of the core, the command line and the window with their tests under wine
# (the window's on an Xvfb display of its own), and a short fuzzing run.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
scripts/ensure_packages.sh
jobs="$(nproc)"

echo "== format"
git ls-files -- '*.cpp' '*.h' | xargs clang-format --dry-run -Werror

echo "== normal build"
cmake --preset dev
cmake --build --preset dev -j"$jobs"
ctest --preset dev -j"$jobs"

echo "== WebAssembly build: the core's tests under Node, the page in chromium and firefox-esr"
cmake --preset web
cmake --build --preset web -j"$jobs"
ctest --preset web -j"$jobs"
npm ci --prefix tests/web --no-audit --no-fund --loglevel=error
node --test tests/web/page.test.mjs

echo "== sanitizer build"
cmake --preset asan
cmake --build --preset asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$root/tests/lsan.supp" \
  ctest --preset asan -j"$jobs"

echo "== thread sanitizer build: the engine, the command line and the faults"
cmake --preset tsan
cmake --build --preset tsan -j"$jobs"
ctest --preset tsan -j"$jobs"

echo "== the fault tests as an ordinary user, on a copy of each build (when run as root)"
scripts/test_as_user.sh dev asan tsan

echo "== Windows build (mingw-w64): qxgpx-convert.exe and qxgpx.exe, tests under wine"
cmake --preset windows
cmake --build --preset windows -j"$jobs"
# A wine prefix of the build's own, made once before the tests share it.
export WINEPREFIX="$root/build/windows/wine-prefix" WINEDEBUG=-all
mkdir -p "$WINEPREFIX"
[ -f "$WINEPREFIX/system.reg" ] || /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
ctest --preset windows -j"$jobs"
/usr/lib/wine/wineserver --wait
unset WINEPREFIX WINEDEBUG

if [ -x scripts/fuzz.sh ]; then
  echo "== fuzzing"
  scripts/fuzz.sh --brief
fi
echo "All tests passed."
