// Reading fast query documents made by the test deployment generator under the fast-query
// signature policy with the test masthead's keys: the fields and questions taken, the documents
// refused and why, and the policy's own rules.
#include "agent/eval/fastquery/FastQuestionMaker.h"
#include "agent/eval/fastquery/FastQuestionSignaturePolicy.h"

#include "agent/crypto/CryptoInitialisationState.h"
#include "agent/crypto/revocations/RevocationStore.h"
#include "agent/eval/fastquery/tests/QueryDocuments.h"
#include "agent/sites/filelist/tests/FileListTestSupport.h"
#include "foundation/core/textview/StdTextViews.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using FastQueryTesting::WriteQueryDocument;

namespace {

class FastQuestionMakerTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        CryptoInitialisationState::The().MarkInitialized("libZELcrypto");
        X509RevocationStore::The().Clear();
        keys = std::make_unique<FileListTesting::MastheadKeys>();
        policy.SetKeys(keys->set);
    }
    void TearDown() override { X509RevocationStore::The().Clear(); }

    // Reads a document made with `arguments` as query `id`.
    FastQuery Read(const std::vector<std::string>& arguments, std::uint32_t id = 7) {
        FastQuery query;
        query.id = id;
        const std::string path = WriteQueryDocument(folder, arguments);
        ReadFastQuestionFile(FileLocation(StdToUTF8Ref(path)), policy, query);
        return query;
    }
    // "read", or the class of what reading threw with its text.
    std::string Outcome(const std::vector<std::string>& arguments, std::uint32_t id = 7) {
        try {
            Read(arguments, id);
            return "read";
        } catch (const InvalidQuestionID&) {
            return "InvalidQuestionID";
        } catch (const InvalidQuestionFormat&) {
            return "InvalidQuestionFormat";
        } catch (const std::exception& e) {
            return e.what();
        }
    }

    Testing::ScopedLocale locale{GetParam()};
    Testing::TemporaryFolder folder;
    std::unique_ptr<FileListTesting::MastheadKeys> keys;
    FastQuestionSignaturePolicy policy;
};

TEST_P(FastQuestionMakerTest, TakesTheFieldsOfTheDigestAndOneQuestionPerPart) {
    const FastQuery query =
        Read({"--id", "7", "--issuer", "first", "--applicability", "a", "--applicability", "b",
              "--applicability", "c", "--field", "query-issuer-name=second", "--question", "1+1",
              "--question", "line one\nline two", "--question", ""});
    EXPECT_EQ(query.applicabilityExpressions, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(query.issuerName, "second");
    EXPECT_EQ(query.questions, (std::vector<std::string>{"1+1", "line one\r\nline two", ""}));
    EXPECT_TRUE(query.IsForMasterOperator());
    EXPECT_FALSE(query.IsForLocalClient());
    EXPECT_TRUE(query.answers.empty());
    EXPECT_EQ(query.id, 7u);
}

TEST_P(FastQuestionMakerTest, FieldNamesAreCaseBlindAndOnlyOneMeansYes) {
    const FastQuery capitals = Read({"--id", "7", "--master", "0", "--field", "QUERY-ISSUER-ISMO=1",
                                     "--field", "Query-Context-IsLC=1"});
    EXPECT_TRUE(capitals.IsForMasterOperator());
    EXPECT_TRUE(capitals.IsForLocalClient());
    for (const char* text : {"yes", "true", "", "01"}) {
        const FastQuery query = Read({"--id", "7", "--master", text, "--client-context", "yes"});
        EXPECT_FALSE(query.IsForMasterOperator()) << text;
        EXPECT_FALSE(query.IsForLocalClient()) << text;
    }
}

TEST_P(FastQuestionMakerTest, AnEmptyDigestHasNoQuestions) {
    const FastQuery query = Read({"--id", "7"});
    EXPECT_TRUE(query.questions.empty());
    EXPECT_TRUE(query.applicabilityExpressions.empty());
}

TEST_P(FastQuestionMakerTest, RefusedDocuments) {
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        std::string expected;
    } cases[] = {
        {"no query-id", {"--id-text", ""}, "InvalidQuestionID"},
        {"leading zeros", {"--id-text", "007"}, "InvalidQuestionID"},
        {"another id", {"--fault", "wrong-id"}, "InvalidQuestionID"},
        {"id only in the outer header", {"--id-place", "outer"}, "InvalidQuestionID"},
        {"id only in a part", {"--id-place", "part", "--question", "1"}, "InvalidQuestionID"},
        {"part without type", {"--part-type", "", "--question", "1"}, "InvalidQuestionFormat"},
        {"part of text/plain",
         {"--part-type", "text/plain", "--question", "1"},
         "InvalidQuestionFormat"},
        {"mixed instead of digest", {"--digest-type", "multipart/mixed"}, "InvalidQuestionFormat"},
        {"signed by the owner",
         {"--signer", "owner"},
         "NoAuthorizedSignature (FileListSignatureAuthorizationDenied)"},
        {"a chain of five", {"--signer", "long-chain"}, "NoAuthorizedSignature"},
        {"expired operator", {"--signer", "expired-operator"}, "read"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"--id", "7"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const std::string outcome = Outcome(arguments);
        EXPECT_EQ(outcome.substr(0, c.expected.size()), c.expected) << c.what << ": " << outcome;
    }
}

TEST_P(FastQuestionMakerTest, AChangedByteFailsTheSignatureBeforeTheId) {
    for (const std::vector<std::string>& fault :
         {std::vector<std::string>{"--fault", "tampered"},
          std::vector<std::string>{"--fault", "tampered", "--id-text", "8"}}) {
        std::vector<std::string> arguments = {"--id", "7"};
        arguments.insert(arguments.end(), fault.begin(), fault.end());
        const std::string outcome = Outcome(arguments);
        EXPECT_NE(outcome, "read");
        EXPECT_NE(outcome, "InvalidQuestionID");
    }
}

// The authorisation check on its own, as the policy's callers reach it.
class ExposedPolicy : public FastQuestionSignaturePolicy {
public:
    using FastQuestionSignaturePolicy::CheckAuthorization;
};

TEST_P(FastQuestionMakerTest, TheCheckBeforeSetKeysHasNoMastheadSignature) {
    const ExposedPolicy withoutKeys;
    EXPECT_THROW(withoutKeys.CheckAuthorization(PKCS7SignaturePolicyParameter{}),
                 NoMastheadSignatureAvailable);
}

TEST_P(FastQuestionMakerTest, APolicyWithoutKeysRefusesEveryDocument) {
    FastQuestionSignaturePolicy withoutKeys;
    FastQuery query;
    query.id = 7;
    const std::string path = WriteQueryDocument(folder, {"--id", "7"});
    try {
        ReadFastQuestionFile(FileLocation(StdToUTF8Ref(path)), withoutKeys, query);
        FAIL() << "read without keys";
    } catch (const std::exception& e) {
        // Without anchors the chain cannot be built; the authorisation check says why first
        // when it is reached.
        EXPECT_NE(std::string(e.what()).find("NoAuthorizedSignature"), std::string::npos)
            << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, FastQuestionMakerTest, ::testing::Values("C", "C.UTF-8"));

} // namespace
