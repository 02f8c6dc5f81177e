#!/usr/bin/env bash
# Builds the libFuzzer targets in build/fuzz (clang-14) and runs each for a bounded time,
# starting from the seed corpus in tests/fuzz_corpus. Fails when a target finds an input
# that breaks it; the input is kept in build/fuzz/findings.
#
#   scripts/fuzz.sh --brief          about a minute in all, as the test script runs it
#   scripts/fuzz.sh [--time SECONDS] [--workers N] [--target row|run|fast_row]
#                                    SECONDS per target (600 unless given); with N > 1
#                                    workers, a finding does not end the run, and all
#                                    findings are listed at the end
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

seconds=600
workers=1
targets=(row run fast_row)
while [ $# -gt 0 ]; do
  case "$1" in
    --brief) seconds=20 ;;
    --time) seconds="$2"; shift ;;
    --workers) workers="$2"; shift ;;
    --target) targets=("$2"); shift ;;
    *) echo "usage: scripts/fuzz.sh [--brief] [--time SECONDS] [--workers N] [--target row|run|fast_row]" >&2
       exit 2 ;;
  esac
  shift
done

compiler="${QXGPX_FUZZ_CXX:-clang++-14}"
if ! command -v "$compiler" >/dev/null; then
  echo "fuzz.sh: $compiler is missing (apt-get install clang-14 libclang-rt-14-dev)" >&2
  exit 1
fi

build="$root/build/fuzz"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$compiler" \
  -DQXGPX_FUZZ=ON -DQXGPX_BUILD_UI=OFF -DQXGPX_BUILD_TESTS=OFF -DQXGPX_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target "${targets[@]/#/qxgpx_fuzz_}" -j"$(( $(nproc) < 8 ? $(nproc) : 8 ))"

# Inputs longer than a few log lines only slow the search down; long lines are tried by
# the hostile-input tests instead.
declare -A max_length=([row]=512 [run]=8192 [fast_row]=2048)

status=0
started="$(date +%Y%m%d-%H%M%S)"
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  findings="$build/findings/$started-$target"
  mkdir -p "$corpus" "$findings"
  options=(-max_total_time="$seconds" -max_len="${max_length[$target]}" -timeout=10
           -rss_limit_mb=2048 -dict="$root/fuzz/log.dict" -artifact_prefix="$findings/"
           -print_final_stats=1)
  if [ "$workers" -gt 1 ]; then
    options+=(-fork="$workers" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
  fi
  echo "== fuzzing $target for ${seconds} s"
  # New inputs go to the first folder, the build's; the seeds in tests/ stay as they are.
  if ! "$build/fuzz/qxgpx_fuzz_$target" "${options[@]}" "$corpus" "$root/tests/fuzz_corpus/$target" \
      >"$build/fuzz-$target.log" 2>&1 </dev/null; then
    status=1
  fi
  # The last status line gives the executions reached, in both modes.
  grep -E '^#[0-9]+' "$build/fuzz-$target.log" | tail -1 || true
  if compgen -G "$findings/*" >/dev/null; then
    status=1
    echo "fuzz.sh: $target found inputs that break it:" >&2
    ls -1 "$findings" >&2
    grep -m5 -A1 'invariant broken\|ERROR:' "$build/fuzz-$target.log" >&2 || true
  fi
done
[ "$status" -eq 0 ] && echo "fuzz.sh: no finding"
exit "$status"
