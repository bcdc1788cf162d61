#!/usr/bin/env bash
# scripts/test.sh: builds with warnings as errors and runs every test;
# builds again with AddressSanitizer and UndefinedBehaviorSanitizer and runs
# every test there; runs the programs on hostile inputs under valgrind;
# runs the end-to-end tests against the Windows programs under Wine; runs
# each fuzz target for FUZZ_SECONDS (default 60); and checks that two
# packagings of the commit give the same bytes. About ten minutes on two
# cores. Each step's full output goes to build-logs/; the console gets one
# line per step and a verdict at the end.
#
# scripts/test.sh quick: the native build and its tests only, about two
# minutes: the check to run before a commit.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-full}
case $mode in
  full) bash scripts/install-deps.sh all ;;
  quick) bash scripts/install-deps.sh build ;;
  *) echo "test.sh: unknown mode '$mode' (quick, or nothing for every step)" >&2; exit 2 ;;
esac
jobs=$(nproc)
fuzz_seconds=${FUZZ_SECONDS:-60}
logs=build-logs
mkdir -p "$logs"
start=$SECONDS
summary=()
skipped=()

# step NAME COMMAND...: runs the command with its output in the step's log;
# on failure shows the log's end and stops.
step() {
  local name=$1 began=$SECONDS
  shift
  if "$@" >"$logs/$name.log" 2>&1; then
    printf '%-10s ok (%d s)\n' "$name" $((SECONDS - began))
  else
    printf '%-10s FAILED (%d s); the end of %s:\n' "$name" $((SECONDS - began)) "$logs/$name.log" >&2
    tail -n 60 "$logs/$name.log" >&2
    echo "FAILED: $name, after $((SECONDS - start)) s" >&2
    exit 1
  fi
}

# What the step's ctest run says: the count that ran, and each skipped
# test with the reason it gave (from the run's LastTest.log in `build`).
count_tests() {
  local name=$1 build=$2 total count=0
  total=$(sed -n 's/^100% tests passed, 0 tests failed out of \([0-9]*\)$/\1/p' "$logs/$name.log" | tail -n 1)
  while IFS= read -r line; do
    skipped+=("$name: $line")
    count=$((count + 1))
  done < <(awk '
    / Testing: / { test = $0; sub(/.* Testing: /, "", test); sub(/ *#.*/, "", test) }
    skip { print test " (" $0 ")"; skip = 0 }
    /: Skipped$/ { skip = 1 }
  ' "$build/Testing/Temporary/LastTest.log")
  summary+=("$name $(( ${total:-0} - count )) run, $count skipped")
}

build_and_test() {
  local preset=$1
  cmake --preset "$preset" && cmake --build --preset "$preset" -j "$jobs" && ctest --preset "$preset" -j "$jobs"
}

step native build_and_test ci
count_tests native build-ci
if [ "$mode" = quick ]; then
  echo "PASSED in $((SECONDS - start)) s: ${summary[0]} (logs in $logs/)"
  exit 0
fi
step sanitize build_and_test sanitize
count_tests sanitize build-sanitize
# The hostile inputs once more, every run of the programs under valgrind,
# whose own status is none that the tools end with.
step valgrind env PZK_TOOL_RUNNER="valgrind --error-exitcode=99 -q" \
  ctest --preset ci -j "$jobs" -L hostile
count_tests valgrind build-ci
step windows bash scripts/test-windows.sh
count_tests windows build-ci
step fuzz bash scripts/fuzz.sh "$fuzz_seconds"
summary+=("fuzz $(grep -c '^== fuzzing' "$logs/fuzz.log") targets x ${fuzz_seconds} s")
step release bash scripts/check-release.sh
summary+=("release reproduced")

echo
echo "Skipped, and why (a test that needs root, a mount, or what Windows lacks skips itself):"
if [ ${#skipped[@]} -eq 0 ]; then
  echo "  nothing"
else
  for test in "${skipped[@]}"; do echo "  $test"; done
fi
joined=$(printf '%s; ' "${summary[@]}")
echo "PASSED in $((SECONDS - start)) s: ${joined%; } (logs in $logs/)"
