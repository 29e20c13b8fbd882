#include "cipher/protected_record.h"

#include <optional>

#include "cipher/little_endian.h"

namespace {

enum Field { Value, Id, Sized };  // 4 bytes, 16 bytes, a 4-byte length and that many bytes

// clang-format off
constexpr Field kLayout[] = {
    Value, Id, Value, Id, Value,  // header
    Sized,                        // description
    Value, Value,                 // cipher algorithm and key bits
    Sized,                        // salt
    Sized,                        // HMAC key
    Value, Value,                 // hash algorithm and bits
    Sized, Sized, Sized,          // second HMAC key, data, signature
};
// The same record as Wine reads it.
constexpr Field kWineLayout[] = {
    Value, Id, Value, Id, Value,
    Sized,
    Value, Value,
    Sized,
    Value,
    Value, Value,
    Sized, Sized, Sized,
};
// clang-format on

// Where the record ends when read by `layout`, or nothing when a field reaches past the data.
template <size_t N>
std::optional<uint64_t> EndOf(const Field (&layout)[N], const uint8_t* data, size_t size) {
    // Lengths come from outside: sums in 64 bits cannot wrap.
    uint64_t at = 0;
    for (Field field : layout) {
        uint64_t length = field == Id ? 16 : 4;
        if (field == Sized) {
            if (at + 4 > size) return std::nullopt;
            length = ReadUint32Le(data + at);
            at += 4;
        }
        if (at + length > size) return std::nullopt;
        at += length;
    }
    return at;
}

}  // namespace

bool IsProtectedRecord(const uint8_t* data, size_t size) {
    return EndOf(kLayout, data, size) == uint64_t{size} &&
           EndOf(kWineLayout, data, size).has_value();
}
