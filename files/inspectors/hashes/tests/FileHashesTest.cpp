// File digests end to end: every algorithm on a known file and on the empty file, the two
// spellings of the SHA-2 digests, lower-case text, the crypto context required, and a file gone
// since its value was made.
#include "files/inspectors/hashes/FileHashes.h"
#include "files/inspectors/objects/tests/FileAnswers.h"

#include "foundation/io/fileerrors/FileErrorKinds.h"
#include "relevance/engine/contexts/OpenSSLCryptoInspectorContext.h"
#include "relevance/engine/registry/InspectorContextMaintainer.h"
#include "relevance/engine/registry/InspectorFunctions.h"
#include "relevance/types/core/StringFunctions.h"
#include "relevance/types/core/tests/VocabularyChecks.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using fileanswers::AnswerIn;

// Checks the digest phrases against known values and the getters against a vanished file. This
// context joins the general context type, which can be installed for an evaluation, with the
// OpenSSL implementation of the crypto interface, which FileHash looks for by a dynamic cast. The
// fixture owns one such context and passes it to each evaluation made through Answer; one test
// bypasses Answer to evaluate without it.
class CryptoContext : public InspectorContext, public OpenSSLCryptoInspectorContext {};

struct Digests {
    // The property's name, put in front of " of file" to form the phrase.
    const char* phrase;
    // The digest of the three bytes "abc".
    const char* abc;
    // The digest of no bytes at all, which is a value and not an error.
    const char* empty;
};

// Only the "sha2_" spellings stand here; the short ones are tied to them by the comparison test
// below. Long digests are split into adjacent literals, which the language joins into one.
const Digests digests[] = {
    {"md5", "900150983cd24fb0d6963f7d28e17f72", "d41d8cd98f00b204e9800998ecf8427e"},
    {"sha1", "a9993e364706816aba3e25717850c26c9cd0d89d",
     "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    {"sha2_224", "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7",
     "d14a028c2a3a2bc9476102bb288234c415a2b01f828ea62ac5b3e42f"},
    {"sha2_256", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
     "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"sha2_384",
     "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c8"
     "25a7",
     "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f14898"
     "b95b"},
    {"sha2_512",
     "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3fe"
     "ebbd454d4423643ce80e2a9ac94fa54ca49f",
     "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877e"
     "ec2f63b931bd47417a81a538327af927da3e"},
};

class FileHashes : public testing::Test {
protected:
    FileHashes() {
        // Written without a line ending, since a fourth byte would change every digest.
        folder.WriteFile("abc", "abc");
        folder.WriteFile("empty", "");
    }
    std::string Answer(const std::string& text) { return AnswerIn(folder.Path(), text, &context); }

    // A new fixture object is built for each test, so removing "abc" in one test leaves the others
    // their file.
    Testing::TemporaryFolder folder;
    CryptoContext context;
};

TEST_F(FileHashes, EveryAlgorithmGivesItsStandardDigest) {
    for (const Digests& d : digests) {
        SCOPED_TRACE(d.phrase);
        EXPECT_EQ(Answer(std::string(d.phrase) + " of file \"@/abc\""), d.abc);
        EXPECT_EQ(Answer(std::string(d.phrase) + " of file \"@/empty\""), d.empty);
    }
}

TEST_F(FileHashes, BothSpellingsOfSHA2DigestsAgree) {
    for (const char* bits : {"224", "256", "384", "512"}) {
        SCOPED_TRACE(bits);
        // Both digests are compared inside one phrase, such as "sha2_224 of file ... = sha224 of
        // file ...", so the evaluator's own equality gives the answer.
        EXPECT_EQ(Answer(std::string("sha2_") + bits + " of file \"@/abc\" = sha" + bits +
                         " of file \"@/abc\""),
                  "True");
    }
}

TEST_F(FileHashes, NeedTheCryptoContext) {
    // Calls AnswerIn directly and leaves out the context argument that Answer would add.
    EXPECT_EQ(AnswerIn(folder.Path(), "sha256 of file \"@/abc\""), "evaluate: NoInspectorContext");
}

TEST_F(FileHashes, AFileGoneSinceItsValueWasMadeFailsWithTheFileError) {
    // The value must be made while the file exists; the removal then leaves it pointing at
    // nothing.
    const file value = FileOfWorld(AsPlainInspectorString(ConstData(folder.Child("abc"))));
    std::filesystem::remove(folder.Child("abc"));
    // The getters are called directly here, so the context that Answer would pass along has to be
    // installed by hand.
    const InspectorContextMaintainer installed(&context);
    // The getters share one signature, which lets their addresses form a single list.
    for (auto* digest : {&FileMD5, &FileSHA1, &FileSHA224, &FileSHA256, &FileSHA384, &FileSHA512})
        EXPECT_THROW(digest(Of{}, value), FileNotFoundError);
}

TEST(FileHashVocabulary, EveryDigestIsAPropertyOfFiles) {
    using namespace corevocabulary;
    const FingerprintFunction parameters = &DependsOnlyOnParameters;
    for (const char* name : {"md5", "sha1", "sha2_224", "sha2_256", "sha2_384", "sha2_512",
                             "sha224", "sha256", "sha384", "sha512"}) {
        const std::string plural = std::string(name) + "s";
        ExpectProperty({"file", name, plural.c_str(), "", "string", parameters});
    }
}

} // namespace
