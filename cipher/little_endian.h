// The 32-bit little-endian numbers of the stored records.
#pragma once

#include <cstdint>

inline uint32_t ReadUint32Le(const uint8_t* at) {
    return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}
