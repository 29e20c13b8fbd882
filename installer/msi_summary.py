#!/usr/bin/python3
"""Sets a package's code and its creation and save times in its summary information.

Usage: msi_summary.py PACKAGE.msi PACKAGE_CODE EPOCH

wixl gives every package a random package code and the hour of the build; the release wants the
same bytes from the same inputs. Both fields keep their size, so the stream is rewritten in place.
Needs Debian's python3-olefile.
"""
import datetime
import struct
import sys

import olefile

STREAM = "\x05SummaryInformation"
PID_REVNUMBER, PID_CREATE_DTM, PID_LASTSAVE_DTM = 9, 12, 13
VT_LPSTR, VT_FILETIME = 30, 64


def filetime(epoch):
    # 100-nanosecond intervals since 1601-01-01.
    since_1601 = datetime.datetime.fromtimestamp(epoch, datetime.timezone.utc) - datetime.datetime(
        1601, 1, 1, tzinfo=datetime.timezone.utc)
    return int(since_1601.total_seconds()) * 10_000_000


def patched(data, code, epoch):
    data = bytearray(data)
    section = struct.unpack_from("<I", data, 44)[0]  # after the header and the one FMTID
    count = struct.unpack_from("<I", data, section + 4)[0]
    seen = set()
    for i in range(count):
        pid, offset = struct.unpack_from("<II", data, section + 8 + 8 * i)
        at = section + offset
        vtype = struct.unpack_from("<I", data, at)[0]
        if pid == PID_REVNUMBER and vtype == VT_LPSTR:
            length = struct.unpack_from("<I", data, at + 4)[0]
            new = ("{%s}" % code.upper()).encode() + b"\0"
            if len(new) != length:
                sys.exit("msi_summary: package code of unexpected length")
            data[at + 8:at + 8 + length] = new
            seen.add(pid)
        elif pid in (PID_CREATE_DTM, PID_LASTSAVE_DTM) and vtype == VT_FILETIME:
            struct.pack_into("<Q", data, at + 4, filetime(epoch))
            seen.add(pid)
    if PID_REVNUMBER not in seen:
        sys.exit("msi_summary: no package code in the summary information")
    return bytes(data)


if __name__ == "__main__":
    path, code, epoch = sys.argv[1], sys.argv[2], int(sys.argv[3])
    with olefile.OleFileIO(path, write_mode=True) as ole:
        ole.write_stream(STREAM, patched(ole.openstream(STREAM).read(), code, epoch))
