#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan, UBSan) and runs each one
# for the given number of seconds (default 60), starting from the seed
# corpus that the build generates. A crash, a sanitizer report or a broken
# check in a target fails the script; the input that caused it is kept in
# build-fuzz/fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs" >/dev/null

build=build-fuzz/fuzz
status=0
for target in extract pack check put; do
  # `check` and `put` read archives, as `extract` does: they start from its seeds.
  inputs=$target
  case $target in
    extract) max_len=16384 ;;
    pack) max_len=4096 ;;
    check) max_len=16384; inputs=extract ;;
    put) max_len=16384; inputs=extract ;;
  esac
  corpus=$build/corpus/$target
  artifacts=$build/artifacts/$target
  log=$build/$target.log
  mkdir -p "$corpus" "$artifacts"
  echo "== fuzzing $target for ${seconds}s"
  if "$build/${target}_fuzzer" -max_total_time="$seconds" -timeout=10 -max_len="$max_len" \
      -dict="fuzz/$inputs.dict" -artifact_prefix="$artifacts/" -print_final_stats=1 \
      "$corpus" "$build/seeds/$inputs" >"$log" 2>&1; then
    grep -E '^Done' "$log" || true
  else
    echo "== $target FAILED; the end of $log:" >&2
    tail -n 60 "$log" >&2
    status=1
  fi
done
exit $status
