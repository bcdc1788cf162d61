#!/usr/bin/env bash
# Builds the two packages into out/: a .tar.gz of the Linux programs and a
# .zip of the Windows programs, each with the three programs, their manual
# pages (for Windows rendered as text files with CR LF line ends), the
# README and the licence, and SHA256SUMS beside them; shows what each
# package holds. The same commit gives the same bytes: every time in
# the packages is the commit's (or SOURCE_DATE_EPOCH's, when set), members
# are sorted, owned by 0 and of fixed modes, and the programs hold no build
# path or link time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh build mingw package
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null) || {
    echo "package.sh: not a git checkout; set SOURCE_DATE_EPOCH to the sources' time" >&2
    exit 1
  }
fi
export SOURCE_DATE_EPOCH
# The zip keeps local times: one zone for everyone.
export TZ=UTC

for preset in package windows; do
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$jobs"
done
version=$(sed -n 's/^project(pzk_tools VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
linux=pzk-tools-$version-linux-$(uname -m)
windows=pzk-tools-$version-windows-x64
stage=out/stage
rm -rf "$stage" out/"$linux".tar.gz out/"$windows".zip out/SHA256SUMS
mkdir -p "$stage"
cmake --install build-package --prefix "$stage/$linux" --strip >/dev/null
cmake --install build-windows --prefix "$stage/$windows" --strip >/dev/null
# Windows has no man: each page as the text that man shows, without bold or
# underline, in Notepad's line ends.
for page in "$stage/$windows"/man/*.1; do
  LC_ALL=C groff -man -Tascii -P-cbou "$page" | sed 's/$/\r/' >"${page%.1}.txt"
  rm "$page"
done
# Fixed modes and times on everything that goes in.
find "$stage" -type d -exec chmod 755 {} +
find "$stage" -type f -exec chmod 644 {} +
chmod 755 "$stage/$linux"/bin/* "$stage/$windows"/bin/*
find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

(cd "$stage" && LC_ALL=C tar --sort=name --owner=0 --group=0 --numeric-owner --format=gnu \
  --mtime="@$SOURCE_DATE_EPOCH" -cf - "$linux") | gzip -n -9 >out/"$linux".tar.gz
(cd "$stage" && find "$windows" -type f | LC_ALL=C sort >files.txt &&
  cmake -E tar cf ../"$windows".zip --format=zip --files-from=files.txt && rm files.txt)

# Each package must hold every program, the manual pages, the README with
# the format's description and the licence, under one top folder.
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
check out/"$linux".tar.gz bin/extractor bin/compactor bin/pzk share/man/man1/extractor.1 \
  share/man/man1/compactor.1 share/man/man1/pzk.1 share/doc/pzk-tools/README.md share/doc/pzk-tools/LICENSE \
  share/doc/pzk-tools/docs/format.md
check out/"$windows".zip bin/extractor.exe bin/compactor.exe bin/pzk.exe man/extractor.txt man/compactor.txt \
  man/pzk.txt README.md docs/format.md LICENSE.txt
[ "$missing" = 0 ] || exit 1

# The checksums of this version's packages, in sha256sum's format, named
# without the folder: `sha256sum -c SHA256SUMS` checks them where they lie.
(cd out && sha256sum "$linux".tar.gz "$windows".zip >SHA256SUMS)
echo "== out/SHA256SUMS"
cat out/SHA256SUMS
(cd out && sha256sum -c --quiet SHA256SUMS)
