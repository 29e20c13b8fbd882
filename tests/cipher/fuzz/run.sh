#!/bin/bash
# Builds the libFuzzer target of Vaultine's stored-text reading with clang (ASan and UBSan) and
# runs it for SECONDS (default 180) from seeds of both platforms' record shapes, raw and in Base64.
# Usage: tests/cipher/fuzz/run.sh [SECONDS] [WORKDIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
secs=${1:-180}
work=${2:-/tmp/pellacor-cipher-fuzz}
mkdir -p "$work/corpus"
CXX=${CXX:-clang++-14}
flags=(-std=c++17 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I"$root")
lib=(base64.cpp cipher_buffer.cpp cipher_record.cpp protected_record.cpp)
$CXX "${flags[@]}" "$here/stored_text_fuzz.cpp" "${lib[@]/#/$root/cipher/}" -o "$work/stored_text_fuzz"
python3 - "$work/corpus" <<'PY'
import base64, struct, sys
def record(ids, flags, desc, alg, salt, hmac, hashalg, hmac2, data, sign):
    v = lambda x: struct.pack('<I', x)
    sized = lambda b: v(len(b)) + b
    return (v(1) + ids[0] + v(1) + ids[1] + v(flags) + sized(desc) + v(alg[0]) + v(alg[1]) +
            sized(salt) + sized(hmac) + v(hashalg[0]) + v(hashalg[1]) + sized(hmac2) +
            sized(data) + sized(sign))
wine = record([b'Wine Crypt32 ok\0'] * 2, 0, b'\0\0', (0x6603, 168), b'Wine Crypt32 ok\0', b'',
              (0x8004, 160), bytes(range(16)), bytes(range(24)), bytes(20))
windows = record([bytes(16), bytes(range(16))], 4, 'secret\0'.encode('utf-16-le'), (0x6610, 256),
                 bytes(32), b'', (0x800E, 512), bytes(32), bytes(48), bytes(64))
for name, r in (('wine', wine), ('windows', windows)):
    open(f'{sys.argv[1]}/{name}.bin', 'wb').write(r)
    open(f'{sys.argv[1]}/{name}.txt', 'wb').write(base64.encodebytes(r).replace(b'\n', b'\r\n'))
PY
echo "== stored_text_fuzz for ${secs}s"
"$work/stored_text_fuzz" -max_total_time="$secs" -max_len=2048 -print_final_stats=1 \
  -artifact_prefix="$work/" "$work/corpus" 2>&1 |
  grep -E 'stat::number_of_executed_units|Done|ERROR|SUMMARY|crash-' || true
