/*
 * Gives qpdf its random bytes from BCryptGenRandom with the system-preferred generator, installed
 * once for the whole process. Elsewhere than Windows the call does nothing.
 */
#include "pdf/system_random.h"

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <bcrypt.h>
#endif

#include <qpdf/QUtil.hh>
#include <qpdf/RandomDataProvider.hh>

#include <mutex>
#include <stdexcept>

namespace pdflib {

#ifdef _WIN32
namespace {

class SystemRandom : public RandomDataProvider {
public:
    void provideRandomData(unsigned char* data, size_t len) override {
        while (len > 0) {
            // BCryptGenRandom takes a ULONG count, so a request is split into pieces: 0x18000000
            // bytes go as 0x10000000 and then 0x08000000.
            const ULONG piece = len > 0x10000000 ? 0x10000000 : static_cast<ULONG>(len);
            if (!BCRYPT_SUCCESS(
                    ::BCryptGenRandom(nullptr, data, piece, BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
                throw std::runtime_error("no random bytes from the system");
            data += piece;
            len -= piece;
        }
    }
};

}  // namespace

void UseSystemRandom() {
    // Static, because qpdf keeps only the pointer, so the object must outlive every later request.
    static SystemRandom source;
    static std::once_flag once;
    // call_once installs the provider once, even when calls repeat or run at the same time.
    std::call_once(once, [] { QUtil::setRandomDataProvider(&source); });
}
#else
void UseSystemRandom() {}
#endif

}  // namespace pdflib
