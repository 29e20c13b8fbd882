/*
 * Chooses the cipher path from GetVersion's low byte.
 */
#include "cipher/cipher_path.h"

CipherPath ChooseCipherPath(uint32_t platformVersion) {
    return (platformVersion & 0xFF) >= 5 ? CipherPath::DataProtection : CipherPath::CryptoApi;
}
