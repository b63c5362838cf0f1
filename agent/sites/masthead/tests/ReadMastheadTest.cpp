// Reading mastheads signed here with the test CA's keys by the crypto library's command-line
// signer: where the body parts lie, which header fields count, which signers are accepted and the
// malformed files that fail.
#include "agent/sites/masthead/ReadMasthead.h"

#include "agent/crypto/CryptoInitialisationState.h"
#include "agent/crypto/revocations/RevocationStore.h"
#include "agent/crypto/stores/tests/StoreTestSupport.h"
#include "agent/masthead/MastheadErrors.h"
#include "agent/masthead/MastheadHeaderSet.h"
#include "agent/sites/masthead/MastheadPartLocator.h"
#include "agent/sites/masthead/MastheadSignaturePolicy.h"
#include "agent/sites/masthead/tests/CanonicalText.h"
#include "agent/sites/masthead/tests/SignedMastheads.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using MastheadTest::Canonical;
using SignedMastheads::Entity;
using SignedMastheads::Part;
using SignedMastheads::SignedByCLI;

const char cOperatorList[] = "version=2\n:seq=1:cn=Jane:type=Admin:dbname=jane:actions=Enable:\n";

std::string Standard() {
    return Part("Content-Type: text/plain\n", "The description,\ntwo lines.") +
           Part("Content-Type: text/plain\nContent-ID: Operator-List\n", cOperatorList) +
           Part("Content-Type: image/x-BMP\n", "BM....") +
           Part("Content-Type: text/plain\nContent-ID: encryption-certificate\n", "CERT");
}

std::string Bytes(const std::string& file, const MastheadPartSet::Range& range) {
    return file.substr(range.start, range.end - range.start);
}

class ReadMastheadTest : public testing::Test {
protected:
    void SetUp() override {
        CryptoInitialisationState::The().MarkInitialized("libZELcrypto");
        X509RevocationStore::The().Clear();
    }
    void TearDown() override { X509RevocationStore::The().Clear(); }

    // Reads the file; "read" or the failure's class name.
    std::string Read(const std::string& file) {
        MastheadHeaderSetMaker maker;
        MastheadPartLocator locator;
        SignatureSet signatures;
        MastheadSignaturePolicy policy;
        policy.AddTrustedCertificate(StoreTesting::CAcertificate("root").Get());
        try {
            ReadMasthead(file, maker(headers, 2), locator(parts), signatures,
                         policy(headers, MastheadTypeSet::EnterpriseAndActionSites()));
            return "read";
        } catch (const NoAuthorizedSignature& e) {
            return e.what();
        } catch (const DebuggableException& e) {
            return e.what();
        }
    }

    MastheadHeaderSet headers;
    MastheadPartSet parts;
};

TEST_F(ReadMastheadTest, ThePartsOfASignedMastheadAreFoundWhereTheyLie) {
    const std::string file = SignedByCLI(Entity(Standard()));
    ASSERT_EQ(Read(file), "read");
    EXPECT_EQ(headers.siteName, "actionsite");
    EXPECT_EQ(Bytes(file, parts.description), Canonical("The description,\ntwo lines."));
    EXPECT_EQ(Bytes(file, parts.operatorList), Canonical(cOperatorList));
    EXPECT_EQ(Bytes(file, parts.icon), "BM....");
    EXPECT_EQ(Bytes(file, parts.encryptionCertificate), "CERT");
}

TEST_F(ReadMastheadTest, ContentIDsAndTypesClassifyTheParts) {
    const std::string file = SignedByCLI(Entity(
        Part("Content-Type: text/plain\nContent-ID: <Operator-List>\n", "bracketed") +
            Part("Content-Type: text/html\n", "skipped") +
            Part("Content-Type: text/plain\ncontent-id: OPERATOR-LIST\n", "list") +
            Part("", "no type is text") + Part("Content-Type: application/octet-stream\n", "x"),
        "application/x-dravin-site-masthead"));
    ASSERT_EQ(Read(file), "read");
    EXPECT_EQ(Bytes(file, parts.operatorList), "list");
    EXPECT_EQ(Bytes(file, parts.description), "no type is text");
    EXPECT_TRUE(parts.icon.IsEmpty());
    EXPECT_TRUE(parts.encryptionCertificate.IsEmpty());
}

TEST_F(ReadMastheadTest, ASignedPartIsUnwrappedAndTheInnerEntityClassified) {
    const std::string inner = "Content-Type: multipart/signed; boundary=\"IN\"\n\n--IN\n"
                              "Content-Type: text/plain\nContent-ID: Operator-List\n\n" +
                              std::string("signed list") +
                              "\n--IN\nContent-Type: "
                              "application/pkcs7-signature\n\nxx\n"
                              "--IN--";
    const std::string file = SignedByCLI(
        Entity("--PARTS\n" + inner + "\n" + Part("Content-Type: text/plain\n", "description")));
    ASSERT_EQ(Read(file), "read");
    EXPECT_EQ(Bytes(file, parts.operatorList), "signed list");
    EXPECT_EQ(Bytes(file, parts.description), "description");
}

TEST_F(ReadMastheadTest, ATwiceSignedMastheadCountsTheInnerHeadersAndTheOuterSignature) {
    const std::string inner = SignedByCLI(Entity(Standard()), "test-owner", "test-registrar");
    const std::string twice = SignedByCLI("x-dravin-site-name: outer\n" + inner);
    ASSERT_EQ(Read(twice), "read");
    EXPECT_EQ(headers.siteName, "actionsite");
    EXPECT_EQ(Bytes(twice, parts.operatorList), Canonical(cOperatorList));
}

TEST_F(ReadMastheadTest, RefusedAndMalformedMastheads) {
    const std::string good = SignedByCLI(Entity(Standard()));
    std::string altered = good;
    altered.replace(altered.find("two lines"), 3, "TWO");
    struct Case {
        const char* what;
        std::string file;
        std::string outcome;
    };
    const Case cases[] = {
        {"test registrar", SignedByCLI(Entity(Standard()), "test-owner", "test-registrar"),
         "NoAuthorizedSignature (UnacceptableMastheadType)"},
        {"foreign signer", SignedByCLI(Entity(Standard()), "foreign-owner", "foreign-registrar"),
         "NoAuthorizedSignature"},
        {"altered content", altered, "PKCS7SignatureVerifyFailed"},
        {"other type parameter", SignedByCLI(Entity(Standard(), "text/x-other")), "NotAMasthead"},
        {"not signed", Entity(Standard()), "NotASignedMessage"},
        {"empty", "", "NotASignedMessage"},
    };
    for (const Case& c : cases) {
        const std::string outcome = Read(c.file);
        EXPECT_NE(outcome.find(c.outcome), std::string::npos) << c.what << ": " << outcome;
    }
}

} // namespace
