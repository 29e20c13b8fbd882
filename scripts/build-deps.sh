#!/bin/bash
# Cross-builds libjpeg-turbo, libtiff, qpdf and libdeflate for Windows (x86_64, static) from
# Debian's own source packages, into a prefix outside the repository. Runs once per machine: a
# library that is already installed in the prefix is skipped.
# Usage: build-deps.sh [PREFIX]   (default /opt/pellacor-deps)
set -euo pipefail
PREFIX=${1:-${PELLACOR_DEPS:-/opt/pellacor-deps}}
HOST=x86_64-w64-mingw32
SRC=$PREFIX/src
mkdir -p "$PREFIX" "$SRC"

libs=(libjpeg.a libtiff.a libqpdf.a libdeflate.a)
have_all() {
  local l
  for l in "${libs[@]}"; do [ -f "$PREFIX/lib/$l" ] || return 1; done
}
have_all && exit 0

if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/; then
  cat > /etc/apt/sources.list.d/pellacor-src.sources <<'SRCLIST'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRCLIST
  apt-get update -qq
fi

# A toolchain file for the libraries' own CMake builds. PKG_CONFIG_LIBDIR keeps the host's
# libraries out of the cross build.
TC=$PREFIX/toolchain.cmake
cat > "$TC" <<TOOLCHAIN
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(CMAKE_C_COMPILER $HOST-gcc-posix)
set(CMAKE_CXX_COMPILER $HOST-g++-posix)
set(CMAKE_RC_COMPILER $HOST-windres)
set(CMAKE_FIND_ROOT_PATH /usr/$HOST $PREFIX)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
TOOLCHAIN
export PKG_CONFIG_LIBDIR=$PREFIX/lib/pkgconfig:/usr/$HOST/lib/pkgconfig
export PKG_CONFIG_PATH=

fetch() {  # source package name -> its unpacked source folder
  local dir=$SRC/$1
  if ! ls -d "$dir"/*/ >/dev/null 2>&1; then
    mkdir -p "$dir"
    ( cd "$dir" && apt-get source -qq "$1" >/dev/null 2>&1 )
  fi
  ls -d "$dir"/*/ | head -n 1
}

common=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$TC" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX"
        -DCMAKE_PREFIX_PATH="$PREFIX" -DBUILD_SHARED_LIBS=OFF)

if [ ! -f "$PREFIX/lib/libjpeg.a" ]; then
  d=$(fetch libjpeg-turbo)
  cmake -S "$d" -B "$SRC/build-jpeg" "${common[@]}" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
    -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF > "$SRC/jpeg.log"
  cmake --build "$SRC/build-jpeg" >> "$SRC/jpeg.log" && cmake --install "$SRC/build-jpeg" >> "$SRC/jpeg.log"
fi

if [ ! -f "$PREFIX/lib/libtiff.a" ]; then
  d=$(fetch tiff)
  cmake -S "$d" -B "$SRC/build-tiff" "${common[@]}" -Djpeg=ON -Dzlib=ON -Dlzma=OFF -Dzstd=OFF \
    -Dwebp=OFF -Djbig=OFF -Dlerc=OFF -Dlibdeflate=OFF -Djpeg12=OFF -Dtiff-tools=OFF -Dtiff-tests=OFF \
    -Dtiff-contrib=OFF -Dtiff-docs=OFF -Dcxx=OFF > "$SRC/tiff.log"
  cmake --build "$SRC/build-tiff" >> "$SRC/tiff.log" && cmake --install "$SRC/build-tiff" >> "$SRC/tiff.log"
fi

if [ ! -f "$PREFIX/lib/libqpdf.a" ]; then
  d=$(fetch qpdf)
  cmake -S "$d" -B "$SRC/build-qpdf" "${common[@]}" -DBUILD_STATIC_LIBS=ON -DREQUIRE_CRYPTO_NATIVE=ON \
    -DUSE_IMPLICIT_CRYPTO=OFF -DBUILD_DOC=OFF -DINSTALL_EXAMPLES=OFF -DINSTALL_MANUAL=OFF \
    -DCMAKE_CXX_FLAGS="-include cstdint" > "$SRC/qpdf.log"
  cmake --build "$SRC/build-qpdf" --target libqpdf >> "$SRC/qpdf.log"
  cmake --install "$SRC/build-qpdf" --component dev >> "$SRC/qpdf.log" 2>&1 || true
  cmake --install "$SRC/build-qpdf" --component lib >> "$SRC/qpdf.log" 2>&1 || true
fi

# libdeflate has a plain Makefile; for a mingw compiler its static library is libdeflatestatic.lib.
if [ ! -f "$PREFIX/lib/libdeflate.a" ]; then
  d=$(fetch libdeflate)
  make -C "$d" -j2 CC=$HOST-gcc-posix AR=$HOST-ar libdeflatestatic.lib > "$SRC/deflate.log"
  install -D -m 644 "$d/libdeflatestatic.lib" "$PREFIX/lib/libdeflate.a"
  install -D -m 644 "$d/libdeflate.h" "$PREFIX/include/libdeflate.h"
fi
have_all
