#include "cipher/protected_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds a record field by field and remembers where each length field lies.
struct Record {
    std::vector<uint8_t> bytes;
    std::vector<size_t> lengthAt;

    Record& Value(uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(uint8_t(value >> shift));
        return *this;
    }
    Record& Id(uint8_t fill) {
        bytes.insert(bytes.end(), 16, fill);
        return *this;
    }
    Record& Sized(size_t length, uint8_t fill = 0x5A) {
        lengthAt.push_back(bytes.size());
        Value(static_cast<uint32_t>(length));
        bytes.insert(bytes.end(), length, fill);
        return *this;
    }
    bool Fits() const { return IsProtectedRecord(bytes.data(), bytes.size()); }
};

// The shape Wine writes: the same id twice, 3DES and SHA-1, no HMAC key.
Record WineRecord(size_t cipherLength = 24) {
    Record r;
    r.Value(1).Id(0x57).Value(1).Id(0x57).Value(0);
    r.Sized(2, 0).Value(0x6603).Value(168).Sized(16);
    r.Sized(0).Value(0x8004).Value(160).Sized(16);
    r.Sized(cipherLength).Sized(20);
    return r;
}

// The shape Windows writes: AES-256 and SHA-512, a description, no HMAC key.
Record WindowsRecord() {
    Record r;
    r.Value(1).Id(0xD0).Value(1).Id(0x3C).Value(4);
    r.Sized(34, 0x41).Value(0x6610).Value(256).Sized(32);
    r.Sized(0).Value(0x800E).Value(512).Sized(32);
    r.Sized(48).Sized(64);
    return r;
}

void PutUint32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(value >> (8 * i));
}

TEST(ProtectedRecord, RecordsOfBothPlatformsFit) {
    EXPECT_TRUE(WineRecord().Fits());
    EXPECT_TRUE(WindowsRecord().Fits());
    for (size_t cipherLength : {0u, 8u, 608u}) EXPECT_TRUE(WineRecord(cipherLength).Fits());

    Record empty;  // every field present, every sized field empty: 84 bytes
    empty.Value(1).Id(0).Value(1).Id(0).Value(0).Sized(0).Value(0).Value(0).Sized(0).Sized(0);
    empty.Value(0).Value(0).Sized(0).Sized(0).Sized(0);
    ASSERT_EQ(empty.bytes.size(), 84u);
    EXPECT_TRUE(empty.Fits());
}

TEST(ProtectedRecord, EveryRecordCutShortOrWithBytesAfterItIsRefused) {
    for (const Record& good : {WineRecord(), WindowsRecord()}) {
        for (size_t n = 0; n < good.bytes.size(); ++n) {
            EXPECT_FALSE(IsProtectedRecord(good.bytes.data(), n)) << n;
        }
        for (size_t extra : {1u, 3u, 4u, 100u}) {
            std::vector<uint8_t> longer = good.bytes;
            longer.insert(longer.end(), extra, 0);
            EXPECT_FALSE(IsProtectedRecord(longer.data(), longer.size())) << extra;
        }
    }
}

TEST(ProtectedRecord, LengthFieldsThatClaimMoreThanTheRecordHoldsAreRefused) {
    const Record good = WineRecord();
    ASSERT_EQ(good.lengthAt.size(), 6u);
    for (size_t at : good.lengthAt) {
        uint32_t length = 0;
        for (int i = 0; i < 4; ++i) length |= uint32_t{good.bytes[at + i]} << (8 * i);
        const uint32_t claims[] = {
            length + 1,
            uint32_t(good.bytes.size()),
            // Wraps the 32-bit position after the length field to zero.
            uint32_t{0} - uint32_t(at + 4),
            0xFFFFFFFFu,
        };
        for (uint32_t claim : claims) {
            std::vector<uint8_t> bytes = good.bytes;
            PutUint32(bytes, at, claim);
            EXPECT_FALSE(IsProtectedRecord(bytes.data(), bytes.size()))
                << "length at " << at << " set to " << claim;
        }
    }
}

TEST(ProtectedRecord, BytesThatAreNoRecordAreRefused) {
    const std::vector<uint8_t> ones48(48, 0xFF), ones767(767, 0xFF), zeros83(83, 0);
    EXPECT_FALSE(IsProtectedRecord(nullptr, 0));
    EXPECT_FALSE(IsProtectedRecord(ones48.data(), ones48.size()));
    EXPECT_FALSE(IsProtectedRecord(ones767.data(), ones767.size()));
    EXPECT_FALSE(IsProtectedRecord(zeros83.data(), zeros83.size()));  // one short of the smallest
    const std::string text = "a protected text that was never decoded";
    EXPECT_FALSE(IsProtectedRecord(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// Wine takes the HMAC key's length for a value of its own and reads the next lengths from
// inside the key: a record must be safe read either way.
TEST(ProtectedRecord, AnHmacKeyIsAcceptedOnlyWhenWineCanReadPastItSafely) {
    // A key of 12 bytes whose last four, read as a length by Wine, claim four gigabytes.
    Record lying;
    lying.Value(1).Id(0).Value(1).Id(0).Value(0).Sized(2, 0).Value(0).Value(0).Sized(0);
    lying.Sized(12, 0xFF).Value(0).Value(0).Sized(0).Sized(0).Sized(0);
    EXPECT_FALSE(lying.Fits());

    // The same key of zeros: Wine reads short lengths that stay inside the record.
    Record zeros = lying;
    std::fill(zeros.bytes.begin() + zeros.lengthAt[2] + 4,
              zeros.bytes.begin() + zeros.lengthAt[2] + 16, 0);
    EXPECT_TRUE(zeros.Fits());
}

}  // namespace
