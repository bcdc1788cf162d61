#!/usr/bin/env bash
# Builds the two packages into out/: a .tar.gz of the Linux programs and a
# .zip of the Windows programs, each with both tools and the README, and
# SHA256SUMS beside them; shows what each package holds.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))

for preset in package windows; do
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$jobs"
done
mkdir -p out
cpack --preset linux
cpack --preset windows

# Each package must hold both programs and the README, under one top folder.
missing=0
check() {
  local package=$1 files
  shift
  files=$(cmake -E tar tf "$package")
  echo "== $package"
  echo "$files"
  local top=${files%%/*}
  for file in "$@"; do
    grep -qx "$top/$file" <<<"$files" || { echo "$package lacks $file" >&2; missing=1; }
  done
}
version=$(sed -n 's/^project(pzk_tools VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
check out/pzk-tools-"$version"-linux-*.tar.gz bin/extractor bin/compactor share/doc/pzk-tools/README.md
check out/pzk-tools-"$version"-windows-x64.zip bin/extractor.exe bin/compactor.exe README.md
[ "$missing" = 0 ] || exit 1

# The checksums of this version's packages, in sha256sum's format, named
# without the folder: `sha256sum -c SHA256SUMS` checks them where they lie.
(cd out && sha256sum pzk-tools-"$version"-linux-*.tar.gz pzk-tools-"$version"-windows-x64.zip >SHA256SUMS)
echo "== out/SHA256SUMS"
cat out/SHA256SUMS
(cd out && sha256sum -c --quiet SHA256SUMS)
