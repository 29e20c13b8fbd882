#!/usr/bin/env python3
"""Writes the WiX fragment that installs every file of a staged release folder.

Usage: release_files.py STAGE_DIR SOURCE_PREFIX > files.wxs
Each file's source is named SOURCE_PREFIX/its path in the folder (wixl finds files only by paths
relative to where it runs).

One component per file, in the folder's order (sorted), each with a GUID derived from the file's
path: the same path keeps the same component from version to version, as the installer's rules
for upgrades want, and the same folder always gives the same fragment.
"""
import hashlib
import os
import sys
import uuid
from xml.sax.saxutils import quoteattr

# Fixed, so that component GUIDs never change with the build machine.
NAMESPACE = uuid.UUID("19DA545E-8C02-42AC-B712-FD2EFE1A43C8")


def ident(prefix, rel):
    # Identifiers are at most 72 characters of letters, digits, '_' and '.': a hash keeps them
    # short and unique whatever the path.
    return prefix + hashlib.sha1(rel.encode()).hexdigest()[:24].upper()


def emit_folder(stage, rel, depth, out):
    pad = "  " * depth
    folder = os.path.join(stage, rel)
    names = sorted(os.listdir(folder))
    for name in names:
        path = os.path.join(folder, name)
        sub = os.path.join(rel, name) if rel else name
        if os.path.isdir(path):
            out.append(f'{pad}<Directory Id="{ident("d", sub)}" Name={quoteattr(name)}>')
            emit_folder(stage, sub, depth + 1, out)
            out.append(f"{pad}</Directory>")
        else:
            guid = str(uuid.uuid5(NAMESPACE, sub.replace(os.sep, "/").lower())).upper()
            cid = ident("c", sub)
            out.append(f'{pad}<Component Id="{cid}" Guid="{guid}" Win64="yes">')
            out.append(f'{pad}  <File Id="{ident("f", sub)}" Name={quoteattr(name)} '
                       f'Source={quoteattr(prefix + "/" + sub.replace(os.sep, "/"))} KeyPath="yes"/>')
            out.append(f"{pad}</Component>")
            components.append(cid)


if __name__ == "__main__":
    stage, prefix = sys.argv[1:3]
    components = []
    body = []
    emit_folder(stage, "", 3, body)
    print('<?xml version="1.0" encoding="utf-8"?>')
    print('<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">')
    print("  <Fragment>")
    print('    <DirectoryRef Id="INSTALLDIR">')
    print("\n".join(body))
    print("    </DirectoryRef>")
    print('    <ComponentGroup Id="ReleaseFiles">')
    for cid in components:
        print(f'      <ComponentRef Id="{cid}"/>')
    print("    </ComponentGroup>")
    print("  </Fragment>")
    print("</Wix>")
