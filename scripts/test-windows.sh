#!/usr/bin/env bash
# Cross-builds the Windows programs and runs the end-to-end suite against
# them under Wine, in a scratch Wine prefix. Works as root, without a display
# and with no standard input.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh windows
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))

# The programs as they are packaged, and the file holder of the tests beside them.
cmake --preset windows -DPZK_TEST_SUPPORT=ON
cmake --build --preset windows -j "$jobs"

# Fully static: the programs may import only DLLs that every Windows has.
for program in build-windows/extractor/extractor.exe build-windows/compactor/compactor.exe \
  build-windows/companion/pzk.exe; do
  imports=$(x86_64-w64-mingw32-objdump -p "$program" | sed -n 's/^\s*DLL Name: //p')
  extra=$(grep -v -i -x -e KERNEL32.dll -e msvcrt.dll -e SHELL32.dll <<<"$imports" || true)
  if [ -n "$extra" ]; then
    echo "$program imports $extra" >&2
    exit 1
  fi
done

# The suite itself is a native program; it starts each .exe under Wine.
cmake --preset ci
cmake --build --preset ci -j "$jobs" --target end_to_end_tests

prefix=$(mktemp -d)
export WINEPREFIX="$prefix/wine"
export WINEDEBUG=-all
# Wine turns the tests' UTF-8 arguments into the Windows command line, and
# Windows names into Linux ones, by the locale; its ANSI code page stays
# Western (1252), which the tests' names in that code page expect.
export LC_ALL=C.UTF-8
# Wine takes its ANSI code page from the locale's language: the tests of
# other code pages run it under ja_JP.UTF-8 (932) and ru_RU.UTF-8 (1251),
# built here, and skip when a locale cannot be built.
mkdir -p "$prefix/locales"
for locale in ja_JP ru_RU; do
  if ! localedef -i "$locale" -f UTF-8 "$prefix/locales/$locale.UTF-8" </dev/null >/dev/null 2>&1; then
    rm -rf "$prefix/locales/$locale.UTF-8"
    echo "Could not build the locale $locale.UTF-8: its tests will skip" >&2
  fi
done
export PZK_WINE_LOCALES="$prefix/locales"
# No Mono or Gecko: their installers would ask for a window.
export WINEDLLOVERRIDES="mscoree=d;mshtml=d"
# Wine keeps its files in the prefix; HOME only has to exist.
export HOME="${HOME:-$prefix}"
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$prefix"
}
trap cleanup EXIT

# Wine is started with the address space laid out as the last run had it
# (no randomisation): this Wine comes without the loader that reserves
# Windows' fixed addresses before anything else is mapped, so now and then
# a randomised mapping takes the address of the shared user data, and
# Wine ends the process at its start with exit status 1 and nothing said
# ("failed to map the shared user data"): about one start in a few
# thousand, enough to fail a whole run of the suite.
wine=(setarch -R wine)

echo "Preparing a Wine prefix in $WINEPREFIX"
mkdir -p "$WINEPREFIX"
# One server for the whole run, started before anything else: Wine's own
# background processes then start once, here, with their output going
# nowhere. Started later by a test, they would hold the test's output pipe
# open and ctest would wait for them.
wineserver -p </dev/null >/dev/null 2>&1
setarch -R wineboot -i </dev/null >/dev/null 2>&1
# A first run starts whatever services a program needs.
"${wine[@]}" "build-windows/extractor/extractor.exe" </dev/null >/dev/null 2>&1

export PZK_TOOL_RUNNER="${wine[*]}"
export PZK_EXTRACTOR="$PWD/build-windows/extractor/extractor.exe"
export PZK_COMPACTOR="$PWD/build-windows/compactor/compactor.exe"
export PZK_COMPANION="$PWD/build-windows/companion/pzk.exe"
# The tests' own Windows program that holds an archive as another program may.
export PZK_FILE_HOLDER="$PWD/build-windows/tests/windows_holder/hold_file.exe"
ctest --preset ci -L end_to_end -j "$jobs" --timeout 120 </dev/null
