#!/bin/bash
# Builds the Windows Installer package from a staged release folder with wixl.
# Usage: make-msi.sh STAGE_DIR VERSION SETUP_DLL OUT.msi [EPOCH]
# The product code follows the version (a newer version is a major upgrade of the older); the
# package code follows everything that goes into the package, so the same inputs give the same
# package and different ones never share a code.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
stage=$(readlink -f "$1") version=$2 setup_dll=$(readlink -f "$3") out=$4 epoch=${5:-0}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# wixl finds files only by relative paths: it runs in a folder that links to everything it packs.
ln -s "$stage" "$work/stage"
cp "$setup_dll" "$work/PellacorSetup.dll"
cp "$here/../res/pellacor.ico" "$here/Pellacor.wxs" "$work/"
python3 "$here/release_files.py" "$stage" stage > "$work/files.wxs"
codes=$(python3 - "$stage" "$version" "$setup_dll" "$here/Pellacor.wxs" "$work/files.wxs" <<'PY'
import hashlib, os, sys, uuid
stage, version, *inputs = sys.argv[1:]
ns = uuid.UUID("73F22C08-F597-4040-9D8D-278DB542BC1F")
h = hashlib.sha256(version.encode())
for folder, dirs, files in sorted(os.walk(stage)):
    dirs.sort()
    for name in sorted(files):
        path = os.path.join(folder, name)
        h.update(os.path.relpath(path, stage).encode())
        h.update(open(path, "rb").read())
for path in inputs:
    h.update(open(path, "rb").read())
print(str(uuid.uuid5(ns, "product " + version)).upper(), str(uuid.uuid5(ns, h.hexdigest())).upper())
PY
)
read -r product_code package_code <<< "$codes"
out=$(readlink -f "$out")
# The icon for the list of installed programs is the program's own.
(cd "$work" && wixl -a x64 -D Version="$version" -D ProductCode="$product_code" \
  -D PackageCode="$package_code" -D SetupDll=PellacorSetup.dll -D Icon=pellacor.ico \
  -o "$out" Pellacor.wxs files.wxs)
# wixl picks its own package code and stamps the hour of the build: set both.
/usr/bin/python3 "$here/msi_summary.py" "$out" "$package_code" "$epoch"
