#!/usr/bin/env bash
# Builds both tools, then unpacks a scratch copy of the example archive and
# packs it back, and shows that the result is the original byte for byte.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh build
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" >/dev/null

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp examples/sample.pzk "$scratch/"
cd "$scratch"
"$OLDPWD/build/extractor/extractor" sample.pzk </dev/null
echo
echo "== sample/ now holds:"
ls -l sample
echo
"$OLDPWD/build/compactor/compactor" sample </dev/null
echo
if cmp -s sample.pzk "$OLDPWD/examples/sample.pzk"; then
  echo "== sample.pzk packed back is identical to examples/sample.pzk"
else
  echo "== sample.pzk packed back DIFFERS from examples/sample.pzk" >&2
  exit 1
fi
