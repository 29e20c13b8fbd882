// Reading one whole packet from a byte-mode pipe, which may hand it over in pieces.
#pragma once

#include <windows.h>

#include "common/pipe_packet.h"

// False when the pipe broke or closed before the whole packet arrived: half a packet is none.
inline bool ReadWholePacket(HANDLE pipe, PipePacket& packet) {
    auto* bytes = reinterpret_cast<char*>(&packet);
    DWORD have = 0;
    while (have < sizeof packet) {
        DWORD got = 0;
        if (!::ReadFile(pipe, bytes + have, sizeof packet - have, &got, nullptr) || got == 0)
            return false;
        have += got;
    }
    return true;
}
