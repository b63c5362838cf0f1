// The form of a hash value: exactly the hexadecimal digits of one digest of its algorithm.
#include "agent/actions/downloads/HashValueForm.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(HashValueForm, AValueIsTheHexadecimalTextOfOneDigestOfItsAlgorithm) {
    // Upper and lower case digits are mixed on purpose, as both must be accepted.
    const std::string hex40 = "0123456789abcdef0123456789ABCDEF01234567";
    const std::string hex64 = hex40 + "89abcdef0123456789abcdef";
    struct Case {
        std::string algorithm, value;
        bool valid;
    };
    // The valid lengths are 32, 40, 56, 64, 96 and 128 digits; sha384, for one, is 64 + 32. The
    // bad sha1 values include 39 and 41 digits, and two of exactly 40 characters with a 'g' or a
    // '/' among them, so length alone does not decide.
    const Case cases[] = {
        {"sha1", hex40, true},
        {"SHA1", hex40, true},
        {"sha256", hex64, true},
        {"sha-256", hex64, true},
        {"md5", hex40.substr(0, 32), true},
        {"sha224", hex64.substr(0, 56), true},
        {"sha384", hex64 + hex40.substr(0, 32), true},
        {"sha512", hex64 + hex64, true},
        {"sha1", hex40.substr(1), false},
        {"sha1", hex40 + "0", false},
        {"sha256", hex40, false},
        {"sha1", hex40.substr(1) + "g", false},
        {"sha1", "../../../../../victim", false},
        {"sha1", "parameter", false},
        {"sha1", "", false},
        {"sha1", hex40.substr(0, 20) + "/" + hex40.substr(21), false},
        {"sha1x", hex40, false},
        {"", hex40, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsHashValueOfItsDigest(c.algorithm, c.value), c.valid)
            << c.algorithm << ":" << c.value;
    // A signature name counts by its digest: 20 bytes of SHA-1 make 40 digits.
    EXPECT_EQ(DigestHexDigits("rsa-sha1"), 40u);
    // Zero is the answer for a name that is no known digest.
    EXPECT_EQ(DigestHexDigits("crc32"), 0u);
}

} // namespace
