#!/usr/bin/env bash
# Checks that the packages that scripts/package.sh wrote into a folder
# (out/ by default) read well where they land: the Linux package unpacked
# by the README's own line gives bin/ and share/ there, the Windows zip's
# manual pages are plain text with CR LF line ends, and each Windows
# program's Properties say what it does.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(cd "${1:-out}" && pwd)
version=$(sed -n 's/^project(pzk_tools VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
linux=pzk-tools-$version-linux-$(uname -m).tar.gz
windows=pzk-tools-$version-windows-x64
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() {
  echo "check-packages.sh: $*" >&2
  failed=1
}

# The README's line, run with a scratch folder for ~/.local.
unpack="tar -xzf $linux --strip-components=1 -C ~/.local"
grep -qF "$unpack" README.md || fail "README does not say '$unpack'"
mkdir "$scratch/local"
tar -xzf "$out/$linux" --strip-components=1 -C "$scratch/local"
for file in bin/extractor bin/compactor bin/pzk share/man/man1/extractor.1 share/man/man1/compactor.1 \
  share/man/man1/pzk.1 share/doc/pzk-tools/README.md share/doc/pzk-tools/LICENSE; do
  [ -f "$scratch/local/$file" ] || fail "$linux, unpacked as README says, lacks $file"
done
"$scratch/local/bin/pzk" --version >/dev/null || fail "bin/pzk of $linux does not run"

mkdir "$scratch/zip"
(cd "$scratch/zip" && cmake -E tar xf "$out/$windows.zip")
top=$scratch/zip/$windows
for page in extractor compactor pzk; do
  text=$top/man/$page.txt
  if [ ! -f "$text" ]; then
    fail "$windows.zip lacks man/$page.txt"
    continue
  fi
  [ "$(grep -c '' "$text")" = "$(grep -c $'\r$' "$text")" ] || fail "man/$page.txt has a line end without CR"
  if grep -q $'[\b\x1b]' "$text"; then fail "man/$page.txt holds overstrikes or terminal escapes"; fi
  if grep -q '^\.[A-Z][A-Z]' "$text"; then fail "man/$page.txt holds roff requests"; fi
  grep -q $'^NAME\r$' "$text" || fail "man/$page.txt is no rendered manual page"
done

# What a program's Properties (Details) show, from its version resource.
describes() {
  strings -e l "$top/bin/$1" | grep -qxF "$2" || fail "bin/$1 is not described as '$2'"
}
describes extractor.exe "Unpacks .pzk archives"
describes compactor.exe "Packs folders into .pzk archives"
describes pzk.exe "Lists, checks, compares and edits .pzk archives"

[ "$failed" = 0 ] || exit 1
echo "The packages unpack as README says, with text manual pages and described programs for Windows."
