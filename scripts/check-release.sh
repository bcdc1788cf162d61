#!/usr/bin/env bash
# Checks that a release can be checked: two fresh clones of the commit,
# packaged each, give the very same files; the packages read well where
# they land (scripts/check-packages.sh); the Linux programs need nothing
# but the C library, and no newer one than README names.
set -euo pipefail
cd "$(dirname "$0")/.."
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

for copy in one two; do
  git clone -q . "$scratch/$copy"
  # Unlike paths, which the build keeps out of the programs, the clones'
  # place must not matter.
  (cd "$scratch/$copy" && bash scripts/package.sh >"$scratch/$copy.log" 2>&1) || {
    tail -n 40 "$scratch/$copy.log" >&2
    exit 1
  }
done
cat "$scratch/one/out/SHA256SUMS"
cmp "$scratch/one/out/SHA256SUMS" "$scratch/two/out/SHA256SUMS" || {
  echo "check-release.sh: two builds of one commit differ" >&2
  diff "$scratch/one/out/SHA256SUMS" "$scratch/two/out/SHA256SUMS" >&2 || true
  exit 1
}

bash "$scratch/one/scripts/check-packages.sh" "$scratch/one/out"

stage=$(echo "$scratch"/one/out/stage/pzk-tools-*-linux-*)
newest=""
for program in "$stage"/bin/*; do
  needed=$(objdump -p "$program" | sed -n 's/^ *NEEDED *//p')
  extra=$(grep -v -x -e 'libc.so.6' -e 'libm.so.6' -e 'ld-linux-x86-64.so.2' <<<"$needed" || true)
  if [ -n "$extra" ]; then
    echo "check-release.sh: $(basename "$program") needs $extra" >&2
    exit 1
  fi
  version=$(objdump -T "$program" | grep -o 'GLIBC_[0-9.]*' | sed 's/GLIBC_//' | sort -uV | tail -n 1)
  newest=$(printf '%s\n%s\n' "$newest" "$version" | sed '/^$/d' | sort -V | tail -n 1)
done
echo "The Linux programs need the C library only, glibc $newest or later."
grep -q "glibc $newest or later" README.md || {
  echo "check-release.sh: README does not say 'glibc $newest or later'" >&2
  exit 1
}
