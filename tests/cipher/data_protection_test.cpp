// The data protection path run directly through the library code, for texts longer than the
// exports' buffers can carry.
#include "cipher/data_protection.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/message_box_answerer.h"

namespace {

TEST(DataProtectionPath, TextsOf0To600BytesRoundTrip) {
    testing_support::MessageBoxAnswerer boxes;
    for (size_t length = 0; length <= 600; ++length) {
        std::string clear(length, ' ');
        for (size_t i = 0; i < length; ++i)
            clear[i] = static_cast<char>(1 + (i * 89 + length) % 255);
        const std::optional<std::string> printable = ProtectWithDataProtection(clear);
        ASSERT_TRUE(printable) << length;
        EXPECT_EQ(RestoreWithDataProtection(*printable), clear) << length;
    }
    EXPECT_TRUE(boxes.Texts().empty());
}

}  // namespace
