// Relevance text over the digests of strings, evaluated in a context with the crypto interface
// and in one without it.
#include "relevance/engine/contexts/OpenSSLCryptoInspectorContext.h"
#include "relevance/engine/registry/InspectorContext.h"
#include "relevance/tests/AnswerTables.h"
#include "relevance/tests/RelevanceAnswers.h"

#include <gtest/gtest.h>

namespace {

// Both bases belong in one object: RelevanceAnswer is handed an InspectorContext, and the digests
// are available only because that same object also carries the crypto interface.
class HashingContext : public InspectorContext, public OpenSSLCryptoInspectorContext {};

class StringHashAnswers : public AnswerTable {
protected:
    // Passes this fixture's own context along with the row, since a digest evaluated without one
    // fails.
    void ExpectTheAnswerWithCrypto() const {
        EXPECT_EQ(RelevanceAnswer(GetParam().text, &context), GetParam().answer) << GetParam().text;
    }

    HashingContext context;
};

TEST_P(StringHashAnswers, GivesTheExactAnswer) {
    ExpectTheAnswerWithCrypto();
}

// Rows with literal digests pin the values, and the equality rows tie two spellings of one
// algorithm together. The length 128 is 64 digest bytes at two hex digits each. The piece cut by
// substring (1, 3) from "xabcx" hashes as "abc" alone, without its surroundings.
const AnswerCase digests[] = {
    {"sha2_256 of \"abc\"", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"sha256 of \"abc\"", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"md5 of \"\"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"sha1 of \"abc\"", "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {"sha224 of \"abc\" = sha2_224 of \"abc\"", "True"},
    {"sha384 of \"abc\" = sha2_384 of \"abc\"", "True"},
    {"sha512 of \"abc\" = sha2_512 of \"abc\"", "True"},
    {"length of sha512 of \"abc\"", "128"},
    {"sha1s of (\"abc\"; \"\")",
     "a9993e364706816aba3e25717850c26c9cd0d89d; da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    {"sha256 of \"A\" = sha256 of \"a\"", "False"},
    {"sha256 of \"abc\" = sha256 of substring (1, 3) of \"xabcx\"", "True"},
};
INSTANTIATE_TEST_SUITE_P(Digests, StringHashAnswers, testing::ValuesIn(digests));

TEST(StringHashes, NeedTheCryptoInterface) {
    // Having no context and having one without the interface fail alike, and at evaluation: the
    // phrase itself still binds.
    EXPECT_EQ(RelevanceAnswer("sha256 of \"abc\""), "evaluate: NoInspectorContext");
    const InspectorContext plain;
    EXPECT_EQ(RelevanceAnswer("md5 of \"abc\"", &plain), "evaluate: NoInspectorContext");
}

} // namespace
