#!/bin/bash
# Installs the Debian 12 packages that a command needs. Safe to run again.
# Usage: install-packages.sh [SET...]     (default: every set)
#   demo      the Windows programs and their dependencies (Pillow and DejaVu Sans draw the
#             dialogs' pictures), Wine, qpdf to check the demo's PDF
#   test      the native tree, the test programs' libraries, the independent checkers
#   release   the Windows package: wixl, olefile for its summary, zip (unzip for its test)
set -euo pipefail
demo=(
  cmake ninja-build nasm pkg-config dpkg-dev make xz-utils bzip2 python3
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev googletest
  wine wine64 qpdf
  python3-pil fonts-dejavu-core
)
test=(
  xvfb g++ libgtest-dev libbenchmark-dev libqpdf-dev libtiff-dev libjpeg-dev zlib1g-dev
  libdeflate-dev poppler-utils libtiff-tools
)
release=(wixl python3-olefile zip unzip)
sets=("$@")
[ ${#sets[@]} -gt 0 ] || sets=(demo test release)
pkgs=()
for s in "${sets[@]}"; do
  case $s in
    demo) pkgs+=("${demo[@]}") ;;
    test) pkgs+=("${test[@]}") ;;
    release) pkgs+=("${release[@]}") ;;
    *) echo "install-packages.sh: no package set '$s' (demo, test, release)" >&2; exit 2 ;;
  esac
done
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# The mingw compiler must use posix threads (std::thread, std::mutex).
update-alternatives --set x86_64-w64-mingw32-g++ /usr/bin/x86_64-w64-mingw32-g++-posix >/dev/null 2>&1 || true
update-alternatives --set x86_64-w64-mingw32-gcc /usr/bin/x86_64-w64-mingw32-gcc-posix >/dev/null 2>&1 || true
