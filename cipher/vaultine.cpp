/*
 * Gives Vaultine.dll its two exports: each hands its text to Run, which reads it, applies the
 * protect or restore step on the current cipher path and writes the result; any exception becomes
 * no result, so only 1 and the output reach the caller.
 */
#include "cipher/vaultine.h"

#include "cipher/cipher.h"
#include "cipher/cipher_buffer.h"

namespace {

// Nothing but the result may reach a caller that loaded us by name.
using Step = std::optional<std::string> (*)(CipherPath, const std::string&);

void Run(Step step, const char* input, char* output) noexcept {
    std::optional<std::string> result;
    try {
        if (std::optional<std::string> text = ReadCipherInput(input)) {
            result = step(CurrentCipherPath(), *text);
        }
    } catch (...) {
        result.reset();
    }
    WriteCipherOutput(result, output);
}

}  // namespace

int WINAPI EncryptStringEx(const char* clear, char* output) {
    Run(&ProtectString, clear, output);
    return 1;
}

int WINAPI DecryptStringEx(const char* protectedText, char* output) {
    Run(&RestoreString, protectedText, output);
    return 1;
}
