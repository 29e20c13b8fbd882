#!/bin/bash
# Cross-builds libjpeg-turbo, libtiff, qpdf and libdeflate for Windows (x86_64, static) from
# Debian's own source packages, into a prefix outside the repository. Runs once per machine: a
# library already recorded as built is skipped.
#
# Each library counts as built only once its whole build and install went through and its files
# are in place: then its line ("NAME SOURCE-VERSION") is added to PREFIX/VERSIONS, which the
# project's build reads. A failing step stops everything with the step's name and the end of its
# log, so a half-built set is never taken for a whole one.
# Usage: build-deps.sh [PREFIX]   (default $PELLACOR_DEPS, else /opt/pellacor-deps)
set -euo pipefail
PREFIX=${1:-${PELLACOR_DEPS:-/opt/pellacor-deps}}
HOST=x86_64-w64-mingw32
SRC=$PREFIX/src
VERSIONS=$PREFIX/VERSIONS
mkdir -p "$PREFIX" "$SRC"
touch "$VERSIONS"

fail() {  # MESSAGE [LOG]
  echo "build-deps: $1" >&2
  if [ -n "${2:-}" ] && [ -f "$2" ]; then
    echo "build-deps: the last lines of $2:" >&2
    tail -n 40 "$2" | sed 's/^/    /' >&2
  fi
  exit 1
}

log_of() {  # LIBRARY -> its build log
  case $1 in
    libjpeg-turbo) echo "$SRC/jpeg.log" ;;
    libtiff) echo "$SRC/tiff.log" ;;
    *) echo "$SRC/${1#lib}.log" ;;
  esac
}

# step LIBRARY WHAT COMMAND...: runs COMMAND with its output appended to the library's log.
step() {
  local library=$1 what=$2 log
  log=$(log_of "$1")
  shift 2
  echo "== $what" >> "$log"
  "$@" >> "$log" 2>&1 || fail "$library: $what failed (log: $log)" "$log"
}

recorded() { grep -q "^$1 " "$VERSIONS"; }
record() {  # LIBRARY SOURCE_PACKAGE
  local dsc version
  dsc=$(ls "$SRC/$2"/*.dsc 2>/dev/null | head -n 1)
  version=$(sed -n 's/^Version: //p' "$dsc")
  [ -n "$version" ] || fail "$1: no version in the source package of $2"
  grep -v "^$1 " "$VERSIONS" > "$VERSIONS.new" || true
  echo "$1 $version" >> "$VERSIONS.new"
  sort "$VERSIONS.new" > "$VERSIONS"
  rm -f "$VERSIONS.new"
}
installed() {  # FILE... relative to the prefix: all there
  local f
  for f in "$@"; do [ -s "$PREFIX/$f" ] || return 1; done
}

# The files by which each library's install is known to be whole.
jpeg_files=(lib/libjpeg.a include/jpeglib.h include/jconfig.h lib/pkgconfig/libjpeg.pc)
tiff_files=(lib/libtiff.a include/tiffio.h include/tiffconf.h lib/pkgconfig/libtiff-4.pc)
qpdf_files=(lib/libqpdf.a include/qpdf/QPDF.hh include/qpdf/QPDFWriter.hh lib/pkgconfig/libqpdf.pc)
deflate_files=(lib/libdeflate.a include/libdeflate.h)

# A prefix made before the versions were recorded: a library whose files are all there and whose
# source and log show a finished build is taken as built; anything else is built again.
adopt() {  # LIBRARY SOURCE_PACKAGE LOG_MARK FILES...
  local library=$1 package=$2 mark=$3
  shift 3
  recorded "$library" && return 0
  installed "$@" || return 0
  grep -qs "$mark" "$(log_of "$library")" || return 0
  ls "$SRC/$package"/*.dsc > /dev/null 2>&1 || return 0
  record "$library" "$package"
}
adopt libjpeg-turbo libjpeg-turbo "Installing: .*/lib/libjpeg.a" "${jpeg_files[@]}"
adopt libtiff tiff "Installing: .*/lib/libtiff.a" "${tiff_files[@]}"
adopt qpdf qpdf "Installing: .*/lib/libqpdf.a" "${qpdf_files[@]}"
adopt libdeflate libdeflate "AR *libdeflatestatic.lib" "${deflate_files[@]}"
all=(libjpeg-turbo libtiff qpdf libdeflate)
todo=()
for l in "${all[@]}"; do recorded "$l" || todo+=("$l"); done
[ ${#todo[@]} -eq 0 ] && exit 0
echo "build-deps: building ${todo[*]} for Windows into $PREFIX (logs in $SRC)"

if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/; then
  cat > /etc/apt/sources.list.d/pellacor-src.sources <<'SRCLIST'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRCLIST
  apt-get update -qq || fail "apt-get update failed after adding Debian's source packages"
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

# The unpacked source of a Debian source package; a download that did not finish is fetched anew.
source_of() {  # LIBRARY SOURCE_PACKAGE -> sets $source
  local dir=$SRC/$2
  if ! ls "$dir"/*.dsc > /dev/null 2>&1 || ! ls -d "$dir"/*/ > /dev/null 2>&1; then
    rm -rf "$dir"
    mkdir -p "$dir"
    step "$1" "apt-get source $2" bash -c "cd '$dir' && apt-get source -q '$2'"
  fi
  source=$(ls -d "$dir"/*/ | head -n 1)
  source=${source%/}
}

common=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$TC" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX"
        -DCMAKE_PREFIX_PATH="$PREFIX" -DBUILD_SHARED_LIBS=OFF)
fresh_log() { rm -f "$(log_of "$1")"; }

if ! recorded libjpeg-turbo; then
  fresh_log libjpeg-turbo
  source_of libjpeg-turbo libjpeg-turbo
  rm -rf "$SRC/build-jpeg"
  step libjpeg-turbo configure cmake -S "$source" -B "$SRC/build-jpeg" "${common[@]}" \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF
  step libjpeg-turbo build cmake --build "$SRC/build-jpeg"
  step libjpeg-turbo install cmake --install "$SRC/build-jpeg"
  installed "${jpeg_files[@]}" || fail "libjpeg-turbo: installed, but ${jpeg_files[*]} are not all in $PREFIX"
  record libjpeg-turbo libjpeg-turbo
fi

if ! recorded libtiff; then
  fresh_log libtiff
  source_of libtiff tiff
  rm -rf "$SRC/build-tiff"
  step libtiff configure cmake -S "$source" -B "$SRC/build-tiff" "${common[@]}" -Djpeg=ON -Dzlib=ON \
    -Dlzma=OFF -Dzstd=OFF -Dwebp=OFF -Djbig=OFF -Dlerc=OFF -Dlibdeflate=OFF -Djpeg12=OFF \
    -Dtiff-tools=OFF -Dtiff-tests=OFF -Dtiff-contrib=OFF -Dtiff-docs=OFF -Dcxx=OFF
  step libtiff build cmake --build "$SRC/build-tiff"
  step libtiff install cmake --install "$SRC/build-tiff"
  installed "${tiff_files[@]}" || fail "libtiff: installed, but ${tiff_files[*]} are not all in $PREFIX"
  record libtiff tiff
fi

if ! recorded qpdf; then
  fresh_log qpdf
  source_of qpdf qpdf
  rm -rf "$SRC/build-qpdf"
  step qpdf configure cmake -S "$source" -B "$SRC/build-qpdf" "${common[@]}" -DBUILD_STATIC_LIBS=ON \
    -DREQUIRE_CRYPTO_NATIVE=ON -DUSE_IMPLICIT_CRYPTO=OFF -DBUILD_DOC=OFF -DINSTALL_EXAMPLES=OFF \
    -DINSTALL_MANUAL=OFF -DCMAKE_CXX_FLAGS="-include cstdint"
  step qpdf build cmake --build "$SRC/build-qpdf" --target libqpdf
  # Only the library is built: the install of the components asks for programs that were not, so
  # its status says nothing; the files below do.
  cmake --install "$SRC/build-qpdf" --component dev >> "$(log_of qpdf)" 2>&1 || true
  cmake --install "$SRC/build-qpdf" --component lib >> "$(log_of qpdf)" 2>&1 || true
  installed "${qpdf_files[@]}" ||
    fail "qpdf: the install left out some of ${qpdf_files[*]}" "$(log_of qpdf)"
  record qpdf qpdf
fi

# libdeflate has a plain Makefile; for a mingw compiler its static library is libdeflatestatic.lib.
if ! recorded libdeflate; then
  fresh_log libdeflate
  source_of libdeflate libdeflate
  step libdeflate clean make -C "$source" clean
  step libdeflate build make -C "$source" -j2 CC=$HOST-gcc-posix AR=$HOST-ar libdeflatestatic.lib
  step libdeflate install bash -c "install -D -m 644 '$source/libdeflatestatic.lib' '$PREFIX/lib/libdeflate.a' &&
    install -D -m 644 '$source/libdeflate.h' '$PREFIX/include/libdeflate.h'"
  record libdeflate libdeflate
fi
echo "build-deps: done; built versions in $VERSIONS:"
sed 's/^/  /' "$VERSIONS"
