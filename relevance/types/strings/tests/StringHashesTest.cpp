// The digests of strings: the ten phrases, the published test vectors, long strings, the bytes
// that are hashed, the context they need, and MD5 refused in FIPS mode (through the crypto
// binding's test seam).
#include "relevance/types/strings/StringHashes.h"

#include "foundation/formats/hashing/HashAlgorithmErrors.h"
#include "foundation/formats/hashing/tests/HashingTestSupport.h"
#include "relevance/engine/contexts/OpenSSLCryptoInspectorContext.h"
#include "relevance/engine/registry/InspectorActionContext.h"
#include "relevance/engine/registry/InspectorContextMaintainer.h"
#include "relevance/types/core/tests/VocabularyChecks.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <string>

using namespace corevocabulary;

namespace {

// Checks the string digests against known values and against digests taken directly from the
// context. A table ties each algorithm's type to its getter and phrases: the type finds the
// expected digest, the getter computes the actual one. The getters take their crypto from the
// installed context, so the fixture's Hash installs one around each call. Tests that call a getter
// directly install a context themselves, or leave it out to provoke NoInspectorContext.
class HashingContext : public InspectorContext, public OpenSSLCryptoInspectorContext {};

using Getter = inspector_string (*)(Of, const inspector_string&);

struct Algorithm {
    HashAlgorithm::Type type;
    Getter getter;
    // The second entry is null where an algorithm has a single phrase: two algorithms with one and
    // four with two make the ten phrases.
    const char* phrases[2];
};

const Algorithm algorithms[] = {
    {HashAlgorithm::md5, &StringMD5, {"md5", nullptr}},
    {HashAlgorithm::sha1, &StringSHA1, {"sha1", nullptr}},
    {HashAlgorithm::sha224, &StringSHA224, {"sha224", "sha2_224"}},
    {HashAlgorithm::sha256, &StringSHA256, {"sha256", "sha2_256"}},
    {HashAlgorithm::sha384, &StringSHA384, {"sha384", "sha2_384"}},
    {HashAlgorithm::sha512, &StringSHA512, {"sha512", "sha2_512"}},
};

const char* KnownAbc(HashAlgorithm::Type type) {
    for (const HashingTest::KnownDigest& known : HashingTest::knownDigests)
        if (known.type == type) return known.abc;
    return "";
}

const char* KnownEmpty(HashAlgorithm::Type type) {
    for (const HashingTest::KnownDigest& known : HashingTest::knownDigests)
        if (known.type == type) return known.empty;
    return "";
}

class StringHashesTest : public testing::Test {
protected:
    // The context stays installed until BytesOf has copied the digest into the returned string.
    std::string Hash(Getter getter, const std::string& text) {
        const InspectorContextMaintainer installed(&context);
        return BytesOf(getter(Of{}, Literal(text)));
    }

    HashingContext context;
};

} // namespace

TEST(StringHashesVocabulary, TenPhrasesOfStrings) {
    for (const Algorithm& algorithm : algorithms) {
        for (const char* phrase : algorithm.phrases) {
            // Building a std::string from a null pointer is undefined, so the unused entry is
            // skipped first.
            if (phrase == nullptr) continue;
            const std::string plural = std::string(phrase) + "s";
            ExpectProperty(
                {"string", phrase, plural.c_str(), "", "string", DependsOnlyOnParameters});
        }
    }
}

TEST_F(StringHashesTest, PublishedVectorsInLowerCaseInEveryLocale) {
    for (const char* locale : {"C", "C.UTF-8"}) {
        // Scoped to one pass of the loop, so each locale is in force for all the algorithms and
        // ends before the next is set.
        const Testing::ScopedLocale scoped(locale);
        for (const Algorithm& algorithm : algorithms) {
            EXPECT_EQ(Hash(algorithm.getter, "abc"), KnownAbc(algorithm.type)) << locale;
            EXPECT_EQ(Hash(algorithm.getter, ""), KnownEmpty(algorithm.type)) << locale;
        }
    }
    // Only the digest is in lower case; the input is hashed as given, so "A" and "a" must differ.
    EXPECT_NE(Hash(&StringSHA256, "A"), Hash(&StringSHA256, "a"));
}

TEST_F(StringHashesTest, LongStringsHashAsOnePiece) {
    // The published SHA-256 of one million "a".
    EXPECT_EQ(Hash(&StringSHA256, std::string(1000000, 'a')),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    // The 4097 bytes are 64 blocks of 64 bytes and one byte more, so the last block is partly
    // filled. The expected value comes from hashing the buffer in a single call.
    const std::string text(2049 + 2048, 'q');
    EXPECT_EQ(Hash(&StringSHA1, text), context.HashConstData(ConstData(text), HashAlgorithm::sha1));
}

TEST_F(StringHashesTest, TheViewsUTF8BytesAreHashed) {
    const std::string accented = "caf\xC3\xA9";
    // The expected digest covers five bytes, since "é" takes two in UTF-8; in a single-byte set
    // the text would have four.
    EXPECT_EQ(Hash(&StringMD5, accented),
              context.HashConstData(ConstData(accented), HashAlgorithm::md5));
    // A piece of a string hashes its own bytes only.
    const inspector_string whole = Literal("xabcx");
    // Characters 1 up to 4 of "xabcx" are "abc", so the known digest of "abc" applies.
    const inspector_string piece(whole.Body(), 1, 4);
    const InspectorContextMaintainer installed(&context);
    EXPECT_EQ(BytesOf(StringSHA256(Of{}, piece)), KnownAbc(HashAlgorithm::sha256));
}

TEST_F(StringHashesTest, AContextWithoutCryptoHasNoDigest) {
    // No context is installed at this point; below, one is installed that offers no crypto. Both
    // cases give the same exception.
    EXPECT_THROW(StringSHA256(Of{}, Literal("abc")), NoInspectorContext);
    const InspectorContext plain;
    const InspectorContextMaintainer installed(&plain);
    EXPECT_THROW(StringMD5(Of{}, Literal("abc")), NoInspectorContext);
}

TEST_F(StringHashesTest, MD5IsRefusedInFipsMode) {
    // Digest set-up fails and FIPS mode is reported at the same time, the combination that yields
    // InvalidHashFipsAlgorithm instead of a digest.
    ScopedCryptoBinding fips(
        HashingTest::InFIPSMode(HashingTest::WithFailingDigestSetUp(Crypto())));
    try {
        Hash(&StringMD5, "abc");
        // Reached only when nothing was thrown. The exception is caught by hand because its
        // message is checked too.
        ADD_FAILURE() << "MD5 in FIPS mode";
    } catch (const InvalidHashFipsAlgorithm& error) {
        const ConstData message = error.Message();
        EXPECT_EQ(std::string(message.begin(), message.end()),
                  "Hash algorithm not available in fips mode");
    }
}
