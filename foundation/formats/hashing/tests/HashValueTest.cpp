// Hash values: the algorithm table and its names, the checks of every setter, equality, the
// hexadecimal form and the makers from hexadecimal text, malformed text included.
#include "foundation/formats/hashing/HashAlgorithmNames.h"
#include "foundation/formats/hashing/HashValueMakers.h"
#include "foundation/formats/hashing/OpenSSLHashValue.h"
#include "foundation/formats/hashing/OpenSSLHashValueErrors.h"
#include "foundation/formats/hashing/tests/HashingTestSupport.h"
#include "foundation/formats/url/HexDecoder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace HashingTest;

// Copies the message into a string of its own, which stays usable after the exception is gone and
// compares directly with a literal.
std::string Message(const ExceptionPL& error) {
    const UStringRef<UTF8> text = error.uwhat();
    return std::string(text.begin(), text.end());
}

// A nid of 0 marks a name that the lookup must not find.
struct NameCase {
    const char* name;
    std::int32_t nid;
};

TEST(HashAlgorithmNamesTest, NamesMapToTheirNIDs) {
    const NameCase cases[] = {
        {"md5", nidMD5},
        {"MD5", nidMD5},
        {"rsa-md5", nidMD5},
        {"sha1", nidSHA1},
        {"SHA-1", nidSHA1},
        {"rsa-sha1", nidSHA1},
        {"sha224", nidSHA224},
        {"sha-256", nidSHA256},
        {"Sha256", nidSHA256},
        {"PGP-SHA-384", nidSHA384},
        {"sha512", nidSHA512},
        {"RSA-sha-512", nidSHA512},
        // Not in the table.
        {"", 0},
        {"sha", 0},
        {"sha-", 0},
        {"sha--256", 0},
        {"sha2561", 0},
        {"sha256 ", 0},
        {"md4", 0},
        {"md5x", 0},
        {"pgp-rsa-sha1", 0},
        {"sha3-256", 0},
        {"rsa", 0},
    };
    // The lookup by name answers an unknown name with 0 instead of throwing, so one comparison
    // serves both halves of the table. The quotes in the failure text make the empty name and a
    // trailing space visible.
    for (const NameCase& c : cases)
        EXPECT_EQ(LookupHashAlgorithmNID(U8View(c.name)), c.nid) << '"' << c.name << '"';
}

TEST(HashAlgorithmNamesTest, CanonicalNamesRoundTripAndOthersAreRefused) {
    // Going from NID to name and back requires that each name handed out is itself one that the
    // lookup accepts.
    for (const KnownDigest& digest : knownDigests) {
        const UStringRef<UTF8> name = LookupHashAlgorithmName(digest.nid);
        EXPECT_EQ(LookupHashAlgorithmNID(name), digest.nid);
        EXPECT_TRUE(IsValidHashAlgorithmNID(digest.nid));
    }
    // Apart from 0, these sit close to real entries: 5 is one past MD5's 4, -4 is its negative,
    // and 671 and 676 enclose the SHA-2 range of 672 to 675. A range check that is off by one
    // would show here.
    for (std::int32_t nid : {0, 5, -4, 671, 676}) {
        EXPECT_FALSE(IsValidHashAlgorithmNID(nid)) << nid;
        EXPECT_THROW(LookupHashAlgorithmName(nid), InvalidHashAlgorithmNID) << nid;
    }
    // The loop above has already required a throw for 0, so this block looks just at the text,
    // which must contain the refused number.
    try {
        LookupHashAlgorithmName(0);
    } catch (const InvalidHashAlgorithmNID& error) {
        EXPECT_EQ(Message(error), "Invalid hash algorithm NID (0)");
    }
}

TEST(OpenSSLHashValueTest, AlgorithmsOutsideTheTableAreRefused) {
    EXPECT_THROW(OpenSSLHashValue(5), OpenSSLBadHashValueAlgorithm);
    EXPECT_THROW(OpenSSLHashValue(U8("sha3")), OpenSSLBadHashValueAlgorithm);
    // The bytes are acceptable here; the algorithm alone causes the refusal.
    EXPECT_THROW(OpenSSLHashValue(ConstData("ab"), -1), OpenSSLBadHashValueAlgorithm);
    try {
        // An unknown name has no number of its own, so the error reports NID 0, the lookup's
        // answer for a name it does not find.
        OpenSSLHashValue::GetAlgorithmByName(U8("whirlpool"));
        FAIL();
    } catch (const OpenSSLBadHashValueAlgorithm& error) {
        EXPECT_EQ(Message(error), "Bad OpenSSLHashValue algorithm NID (0)");
    }
    try {
        // A refused number is reported as it was given, sign included, and is not turned into 0.
        OpenSSLHashValue value(-17);
        FAIL();
    } catch (const OpenSSLBadHashValueAlgorithm& error) {
        EXPECT_EQ(Message(error), "Bad OpenSSLHashValue algorithm NID (-17)");
    }
}

TEST(OpenSSLHashValueTest, ValueWithoutAlgorithmSaysSo) {
    // A default-constructed value has neither bytes nor algorithm. IsEmpty() may still be asked,
    // but GetAlgorithm() throws instead of returning 0, so callers cannot take 0 for a real NID.
    const OpenSSLHashValue value;
    EXPECT_TRUE(value.IsEmpty());
    try {
        value.GetAlgorithm();
        FAIL();
    } catch (const OpenSSLNoAlgorithm& error) {
        EXPECT_EQ(Message(error), "No algorithm specified in OpenSSLHashValue.");
    }
    EXPECT_EQ(OpenSSLHashValue(U8("SHA-256")).GetAlgorithm(), nidSHA256);
}

TEST(OpenSSLHashValueTest, SetDataKeepsUpTo64BytesAndEmptiesOnMore) {
    // 64 bytes is the size of a SHA-512 digest, the longest in the table, and must still fit.
    const std::string full(64, 'x');
    OpenSSLHashValue value(ConstData(full), nidSHA512);
    EXPECT_EQ(value.Size(), 64);
    const std::string tooLong(65, 'y');
    // One byte too many is neither cut to 64 nor ignored in favour of the earlier bytes: the old
    // 'x' content goes as well. The algorithm survives, so the value can be filled again without
    // naming it anew.
    value.SetData(ConstData(tooLong));
    EXPECT_TRUE(value.IsEmpty());
    EXPECT_EQ(value.GetAlgorithm(), nidSHA512);
    EXPECT_EQ(value.AsHexString(), "");
}

TEST(OpenSSLHashValueTest, EqualityNeedsBytesAndTheSameAlgorithm) {
    // Two bytes are far fewer than a SHA-1 digest has; the constructor does not tie the length to
    // the algorithm, which keeps these cases short.
    const OpenSSLHashValue a(ConstData("\x01\x02"), nidSHA1);
    EXPECT_TRUE(a == OpenSSLHashValue(ConstData("\x01\x02"), nidSHA1));
    EXPECT_FALSE(a == OpenSSLHashValue(ConstData("\x01\x02"), nidMD5));
    EXPECT_FALSE(a == OpenSSLHashValue(ConstData("\x01\x03"), nidSHA1));
    // A value that is merely the beginning of the other is unequal, so the sizes must count as
    // well as the common bytes.
    EXPECT_FALSE(a == OpenSSLHashValue(ConstData("\x01"), nidSHA1));
    // Empty values are never equal, not even to themselves.
    EXPECT_FALSE(OpenSSLHashValue(nidSHA1) == OpenSSLHashValue(nidSHA1));
    EXPECT_FALSE(OpenSSLHashValue() == OpenSSLHashValue());
}

TEST(OpenSSLHashValueTest, HexFormIsLowerCaseAndRoundTrips) {
    std::string bytes;
    // The first four bytes are 5, 42, 79 and 116, which gives the 052a4f74 expected below. Since
    // 37 is odd, the 64 values differ modulo 256, and many lie above 0x7F, where a signed char
    // would spoil the digits if it were widened carelessly.
    for (int i = 0; i < 64; ++i)
        bytes += static_cast<char>(i * 37 + 5);
    const OpenSSLHashValue value(ConstData(bytes), nidSHA512);
    const std::string hex = value.AsHexString();
    ASSERT_EQ(hex.size(), 128u);
    EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(hex.substr(0, 8), "052a4f74");
    EXPECT_TRUE(MakeOpenSSLHashValueFromHex(U8View(hex), nidSHA512) == value);
    // Upper-case digits are read too.
    std::string upper = hex;
    // The cast to unsigned char is the usual precondition of toupper, which is undefined for
    // negative values other than EOF.
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(MakeOpenSSLHashValueFromHex(U8View(upper), U8("sha512")) == value);
}

struct HexCase {
    const char* description;
    std::string text;
    std::string expectedHex;
};

TEST(HashValueFromHexTest, DigitsBecomeBytes) {
    // 128 digits make 64 bytes, the most a value holds; the two halves differ so that a mix-up of
    // positions would show.
    const std::string digits128 = std::string(64, 'a') + std::string(64, '5');
    const HexCase cases[] = {
        {"a SHA-256 digest", knownDigests[3].abc, knownDigests[3].abc},
        {"64 bytes", digits128, digits128},
        {"digits beyond the 128th are ignored", digits128 + "0123", digits128},
        {"a final unpaired digit is dropped", "abc", "ab"},
        {"no digits", "", ""},
    };
    for (const HexCase& c : cases) {
        // SHA-256 is named even for the 64-byte, one-byte and empty results: the maker does not
        // compare the number of digits with the algorithm's digest size.
        const OpenSSLHashValue value = MakeOpenSSLHashValueFromHex(U8View(c.text), nidSHA256);
        EXPECT_EQ(value.AsHexString(), c.expectedHex) << c.description;
        EXPECT_EQ(value.GetAlgorithm(), nidSHA256) << c.description;
    }
    EXPECT_EQ(MakeOpenSSLHashValueFromHex(U8View(knownDigests[3].abc), nidSHA256).Size(), 32);
}

TEST(HashValueFromHexTest, MalformedTextIsRefusedAndTheTryFormGivesNull) {
    const std::string digits128(128, '0');
    // Whole strings are kept, not C pointers, because one case contains a zero byte. Its explicit
    // length of 5 keeps the two digits after the zero in the text.
    const std::string cases[] = {
        "zz",
        "0g",
        " 00",
        "00 ",
        "0x00",
        "12-34",
        std::string("ab\0cd", 5),
        "\xc3\xa9\xc3\xa9",
        "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015aZ",
        // The decoder takes the byte after 128 digits as the start of a pair, so it must be a
        // digit; the bytes after that are never looked at.
        digits128 + "z",
    };
    // Each text goes through four makers: throwing and Try, each with the algorithm as NID and as
    // name. All must agree that the text is malformed.
    for (const std::string& text : cases) {
        EXPECT_THROW(MakeOpenSSLHashValueFromHex(U8View(text), nidSHA256), InvalidHexDigit) << text;
        EXPECT_THROW(MakeOpenSSLHashValueFromHex(U8View(text), U8("sha256")), InvalidHexDigit)
            << text;
        EXPECT_TRUE(TryMakeOpenSSLHashValueFromHex(U8View(text), nidSHA256).IsNull()) << text;
        EXPECT_TRUE(TryMakeOpenSSLHashValueFromHex(U8View(text), U8("sha256")).IsNull()) << text;
    }
    // The counterpart of the last case above: here the byte after the 128 digits is a digit, so
    // the 'z' behind it goes unnoticed and the value has its full 64 bytes.
    EXPECT_EQ(MakeOpenSSLHashValueFromHex(U8View(digits128 + "0z"), nidSHA512).Size(), 64);
}

TEST(HashValueFromHexTest, BadAlgorithmIsRefusedAndTheTryFormGivesNull) {
    EXPECT_THROW(MakeOpenSSLHashValueFromHex(U8("abcd"), U8("sha3")), OpenSSLBadHashValueAlgorithm);
    EXPECT_THROW(MakeOpenSSLHashValueFromHex(U8("abcd"), 0), OpenSSLBadHashValueAlgorithm);
    // The Try form turns a bad algorithm into null too, not just bad digits.
    EXPECT_TRUE(TryMakeOpenSSLHashValueFromHex(U8("abcd"), U8("sha3")).IsNull());
    const NullOr<OpenSSLHashValue> value = TryMakeOpenSSLHashValueFromHex(U8("abcd"), U8("md5"));
    // This must be an ASSERT, since the lines below dereference the value.
    ASSERT_FALSE(value.IsNull());
    EXPECT_EQ(value->AsHexString(), "abcd");
    EXPECT_EQ(value->GetAlgorithm(), nidMD5);
}

} // namespace
