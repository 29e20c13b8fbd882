#pragma once

#include <cstdint>

enum class CipherPath { DataProtection, CryptoApi };

// `platformVersion` as GetVersion returns it: the major version is the low byte. The data
// protection service exists from major version 5 on.
CipherPath ChooseCipherPath(uint32_t platformVersion);
