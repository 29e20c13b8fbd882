#!/bin/bash
# Installs the Debian 12 packages that the build and the tests need. Safe to run again.
set -euo pipefail
pkgs=(
  cmake ninja-build nasm pkg-config dpkg-dev python3
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev
  wine wine64 xvfb
  g++ googletest libgtest-dev libbenchmark-dev libqpdf-dev libtiff-dev libjpeg-dev zlib1g-dev libdeflate-dev
  qpdf poppler-utils libtiff-tools
  python3-pil fonts-dejavu-core
)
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
