#!/bin/bash
# Makes the Windows release in build/release: the installer Pellacor-VERSION.msi (wixl), the same
# files as Pellacor-VERSION.zip, and SHA256SUMS for both. VERSION is the one in Pellacor.exe's
# version resource. The binaries are built optimised and stripped in build/release-tree; the same
# sources give the same bytes, in the binaries and in both packs.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bash scripts/install-packages.sh demo release
bash scripts/build-deps.sh
deps=${PELLACOR_DEPS:-/opt/pellacor-deps}
tree=$root/build/release-tree
out=$root/build/release
stage_root=$root/build/release-stage

mkdir -p "$tree"
cmake -S . -B "$tree" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DPELLACOR_RELEASE=ON \
  -DPELLACOR_WITH_TESTS=OFF > "$tree/configure.log" 2>&1 ||
  { cat "$tree/configure.log" >&2; exit 1; }
programs=(Pellacor.exe Vaultine.dll Uncoil.dll vaultine-tool.exe)
# The driver writer's kit: the pipe protocol's client library, its header and its page.
targets=(Pellacor Vaultine Uncoil vaultine-tool driverclient PellacorSetup driver_kit)
kit_doc=docs/driver-protocol.md
cmake --build "$tree" -j "$(nproc)" --target "${targets[@]}"
bin=$tree/bin
version=$(python3 scripts/pe_version.py "$bin/Pellacor.exe")

# Every binary carries the version resource and needs no DLL beyond the system's own (those that
# Wine, which provides Windows' own, ships).
system_dlls=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows
for f in "${programs[@]}" driverclient.exe PellacorSetup.dll; do
  v=$(python3 scripts/pe_version.py "$bin/$f") || exit 1
  [ "$v" = "$version" ] || { echo "package: $f is version $v, Pellacor.exe $version" >&2; exit 1; }
  for dll in $(x86_64-w64-mingw32-objdump -p "$bin/$f" | sed -n 's/^\s*DLL Name: //p'); do
    [ -n "$(find "$system_dlls" -maxdepth 1 -iname "$dll" -print -quit)" ] ||
      { echo "package: $f needs $dll, which is not the system's" >&2; exit 1; }
  done
done

name=Pellacor-$version
stage=$stage_root/$name
rm -rf "$stage_root"
mkdir -p "$stage/licenses" "$out"
for f in "${programs[@]}"; do install -m 644 "$bin/$f" "$stage/$f"; done
sed "s/@VERSION@/$version/g" installer/README.txt | sed 's/$/\r/' > "$stage/README.txt"
bash scripts/collect-licenses.sh "$deps" "$stage/licenses"

mkdir -p "$stage/sdk"
cp -r "$tree/sdk/." "$stage/sdk/"
install -m 644 "$kit_doc" "$stage/sdk/driver-protocol.md"
install -m 644 "$bin/driverclient.exe" "$stage/sdk/driverclient.exe"
mkdir -p "$stage/sdk/sample"
install -m 644 client/sample/print_page.cpp "$stage/sdk/sample/print_page.cpp"
# A driver writer includes the one header and links the one library: the sample must build with
# the kit alone.
for h in "$stage"/sdk/include/*.h; do
  x86_64-w64-mingw32-g++-posix -std=c++17 -fsyntax-only -I "$stage/sdk/include" -x c++ "$h" ||
    { echo "package: $h does not compile on its own" >&2; exit 1; }
done
x86_64-w64-mingw32-g++-posix -std=c++17 -municode -static -I "$stage/sdk/include" \
  "$stage/sdk/sample/print_page.cpp" "$stage/sdk/lib/libpellacor_client.a" -ladvapi32 \
  -o "$tree/print_page.exe" || { echo "package: the kit's sample does not build with the kit" >&2; exit 1; }

# The same file times everywhere, so that the zip and the package do not change with the hour of
# the build: the last commit's time.
epoch=$(git log -1 --format=%ct 2>/dev/null || echo 0)
find "$stage" -exec touch -h -d "@$epoch" {} +

rm -f "$out"/Pellacor-*.msi "$out"/Pellacor-*.zip "$out/SHA256SUMS"
bash installer/make-msi.sh "$stage" "$version" "$bin/PellacorSetup.dll" "$out/$name.msi" "$epoch"
(cd "$stage_root" && find "$name" | LC_ALL=C sort | TZ=UTC zip -q -X -D -@ "$out/$name.zip")
(cd "$out" && sha256sum "$name.msi" "$name.zip" > SHA256SUMS)

installed=$(du -sb --apparent-size "$stage" | cut -f1)
echo "release $version in $out:"
(cd "$out" && ls -l "$name.msi" "$name.zip" SHA256SUMS | awk '{print "  " $5 "\t" $9}')
echo "  installed size: $installed bytes"
