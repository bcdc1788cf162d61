#!/usr/bin/env bash
# Builds with warnings as errors and runs every test, then builds again with
# AddressSanitizer and UndefinedBehaviorSanitizer and runs every test there,
# runs the programs on hostile inputs under valgrind, and finally runs the
# fuzz targets.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)

cmake --preset ci
cmake --build --preset ci -j "$jobs"
ctest --preset ci -j "$jobs"

cmake --preset sanitize
cmake --build --preset sanitize -j "$jobs"
ctest --preset sanitize -j "$jobs"

# The hostile inputs once more, every run of the programs under valgrind.
PZK_TOOL_RUNNER="valgrind --error-exitcode=1 -q" \
  ctest --preset ci -j "$jobs" -R 'Hostile|GivesUpLists|StopsAt|ReadsTheGrammar'

# The Windows programs, run under Wine against the end-to-end tests.
bash scripts/test-windows.sh

# Each fuzz target for about a minute on top of the test suites.
bash scripts/fuzz.sh 60
