#!/usr/bin/env bash
# Installs the Debian packages (Debian 12) that a job needs, when missing.
#
#   install-deps.sh build     compiler, CMake, GoogleTest: build and the demo
#   install-deps.sh test      build, and valgrind for the hostile inputs
#   install-deps.sh mingw     build, and mingw-w64 for the Windows programs
#   install-deps.sh windows   mingw, and Wine and the locale sources to run the Windows programs
#   install-deps.sh fuzz      build, and clang with libFuzzer and the sanitizer runtimes
#   install-deps.sh package   build, and groff to render the manual pages as text
#   install-deps.sh all       everything above (the default)
#
# Without root, it installs through sudo; where there is no sudo either, it
# names the packages to install and stops.
set -euo pipefail

build=(g++ make cmake libgtest-dev)
test=(valgrind)
mingw=(g++-mingw-w64-x86-64-win32)
# locales: the sources from which test-windows.sh builds the locales that
# give Wine other code pages.
windows=("${mingw[@]}" wine wine64 locales)
# The sanitizer runtimes' package carries clang's major version: 14 is the
# clang of Debian 12.
fuzz=(clang libclang-rt-14-dev)
package=(groff-base)

packages=("${build[@]}")
for group in "${@:-all}"; do
  case $group in
    build) ;;
    test) packages+=("${test[@]}") ;;
    mingw) packages+=("${mingw[@]}") ;;
    windows) packages+=("${windows[@]}") ;;
    fuzz) packages+=("${fuzz[@]}") ;;
    package) packages+=("${package[@]}") ;;
    all) packages+=("${test[@]}" "${windows[@]}" "${fuzz[@]}" "${package[@]}") ;;
    *) echo "install-deps.sh: unknown group '$group' (build, test, mingw, windows, fuzz, package, all)" >&2; exit 2 ;;
  esac
done

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "install-deps.sh: not root and no sudo; as root, install: ${missing[*]}" >&2
    exit 1
  fi
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
