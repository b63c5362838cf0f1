// Loading mastheads signed here with the test CA's keys: the fields a verified masthead gives,
// the parts read back, the refusals and the gather-location check, which leaves a refused
// masthead unchanged and not verified.
#include "agent/sites/masthead/Masthead.h"
#include "agent/sites/masthead/tests/CanonicalText.h"

#include "agent/crypto/CryptoInitialisationState.h"
#include "agent/crypto/envelopes/hashalgorithms/AllowableHashAlgorithms.h"
#include "agent/crypto/envelopes/policies/SignaturePolicies.h"
#include "agent/crypto/revocations/RevocationStore.h"
#include "foundation/io/fileutil/ReadFile.h"
#include "foundation/text/streams/StringReceiver.h"
#include "testing/TemporaryFolder.h"
#include "testing/TestCertificateAuthority.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using MastheadTest::Canonical;

const char cMastheadOperatorList[] =
    "version=2\n:seq=1:cn=J%20Doe:type=Administrator:dbname=jdoe:actions=Enable:\n";

// A masthead entity with the given extra headers and parts (LF line ends).
std::string MastheadEntity(const std::string& headers, const std::string& parts,
                           const std::string& type = "Application/x-Dravin-Site-Masthead") {
    return "Content-Type: multipart/related; type=\"" + type + "\"; boundary=\"PARTS\"\n" +
           headers + "\n" + parts + "--PARTS--\n";
}

std::string MastheadPart(const std::string& headers, const std::string& body) {
    return "--PARTS\n" + headers + "\n" + body + "\n";
}

const char cFullHeaders[] =
    "x-organization-common-name: ZEL%20Test\n"
    "organization: ZEL Test Organization, Unit\n"
    "from: admin@example.com\n"
    "subject: The%20action site\n"
    "x-web-page: http://example.com/\n"
    "x-dravin-site-bbs: bbs\n"
    "x-dravin-site-location: http://127.0.0.1:52311/actionsite\n"
    "x-dravin-site-gather-url: "
    "http://127.0.0.1:52311/cgi-bin/vavoravozovu/ZELGatherMirror.exe/actionsite\n"
    "x-dravin-site-name: actionsite\n"
    "x-dravin-site-update-frequency: Week\n"
    "x-dravin-site-masthead-version: 2\n"
    "x-relevant-when: true\n"
    "x-dravin-site-serial-number: 123\n"
    "x-zel-action-lock-omit-site: one\n"
    "x-zel-action-lock-omit-site: two\n"
    "x-zel-require-fips-cryptography: 1\n"
    "x-zel-zqv-charset: UTF-8\n"
    "x-dravin-site-signature-hash-algorithms: sha256\n";

// A guard that finds every masthead relevant and ignores the relevance text.
class AlwaysRelevant : public MastheadRelevanceGuard {
public:
    void Reset() override {}
    DataReceiver& Receiver() override { return DataReceiver::Ignore(); }
    bool TestRelevance() override { return true; }
};

class MastheadTest : public testing::Test {
protected:
    void SetUp() override {
        CryptoInitialisationState::The().MarkInitialized("libZELcrypto");
        X509RevocationStore::The().Clear();
    }
    void TearDown() override { X509RevocationStore::The().Clear(); }

    // Writes the entity signed by `role` (carrying `carried`, comma-separated roles) to a file.
    FileLocation Signed(const std::string& entity, const std::string& role = "owner",
                        const std::string& carried = "registrar") {
        const std::string name = std::to_string(made_++);
        const std::string input = folder_.WriteFile(name + ".entity", entity);
        std::string certificates;
        for (std::size_t start = 0; start < carried.size();) {
            const std::size_t end = std::min(carried.find(',', start), carried.size());
            certificates += Testing::ReadTestCAFile(carried.substr(start, end - start) + ".pem");
            start = end + 1;
        }
        const std::string certfile = folder_.WriteFile(name + ".pem", certificates);
        const std::string output = folder_.Child(name + ".azqm");
        const std::string command = std::string(ZEL_OPENSSL) + " smime -sign -md sha256 -in '" +
                                    input + "' -signer '" + Testing::TestCAFile(role, ".pem") +
                                    "' -inkey '" + Testing::TestCAFile(role, ".key") +
                                    "' -certfile '" + certfile + "' -out '" + output + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return FileLocation(EncodingCast<UStringRef<UTF8>>(output));
    }

    // Loads the file; "Verified", or the failure's text.
    std::string Load(Masthead& masthead, const FileLocation& file) {
        AlwaysRelevant guard;
        try {
            masthead.Load(file, file, guard);
            return masthead.IsAuthorized() ? "Verified" : "NotVerified";
        } catch (const DebuggableException& e) {
            return e.what();
        }
    }

    Testing::TemporaryFolder folder_;
    int made_ = 0;
};

std::string URLText(const URL& url) {
    const UStringRef<UTF8> text = url.UText();
    return std::string(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits());
}

TEST_F(MastheadTest, AVerifiedMastheadFillsItsFieldsAndReadsItsPartsBack) {
    const FileLocation file = Signed(MastheadEntity(
        cFullHeaders, MastheadPart("Content-Type: text/plain\n", "About this site.") +
                          MastheadPart("Content-Type: text/plain\nContent-ID: Operator-List\n",
                                       cMastheadOperatorList)));
    Masthead masthead;
    ASSERT_EQ(Load(masthead, file), "Verified");
    EXPECT_EQ(masthead.organizationCommonName, "ZEL Test");
    EXPECT_EQ(masthead.organization, "ZEL Test Organization, Unit");
    EXPECT_EQ(masthead.subject, "The action site");
    EXPECT_EQ(masthead.ownerCommonName, "ZEL Test Site Owner");
    EXPECT_EQ(URLText(masthead.gatherURL),
              "http://127.0.0.1:52311/cgi-bin/vavoravozovu/ZELGatherMirror.exe/actionsite");
    EXPECT_EQ(URLText(masthead.location), "http://127.0.0.1:52311/actionsite");
    EXPECT_EQ(masthead.siteName, "actionsite");
    EXPECT_EQ(masthead.updateFrequency.Microseconds(), 604800LL * 1000000);
    EXPECT_EQ(masthead.versionComparison, VersionComparison::Equal);
    EXPECT_TRUE(masthead.relevant);
    EXPECT_EQ(masthead.mastheadType, MastheadType::ActionSite);
    EXPECT_EQ(masthead.siteSerialNumber, 123u);
    EXPECT_EQ(masthead.registrarSerialNumber, 2);
    EXPECT_EQ(masthead.actionLockOmitSites, (std::vector<std::string>{"one", "two"}));
    EXPECT_TRUE(masthead.requireFIPSCryptography);
    EXPECT_EQ(masthead.zqvCharset, "UTF-8");
    EXPECT_EQ(masthead.signatureHashAlgorithms.size(), 1u);
    EXPECT_EQ(masthead.downloadHashAlgorithms.size(), 2u);
    EXPECT_EQ(masthead.changeCount, 1u);

    EXPECT_EQ(masthead.ReadDescription(file), Canonical("About this site."));
    MastheadOperatorSet operators;
    EXPECT_TRUE(masthead.OperatorSet(file, operators));
    ASSERT_EQ(operators.Size(), 1u);
    EXPECT_EQ(operators.Operator(0).commonName, "J Doe");
}

TEST_F(MastheadTest, WithoutPartsTheReadersGiveNothing) {
    const FileLocation file = Signed(MastheadEntity(
        cFullHeaders,
        MastheadPart("Content-Type: text/plain\nContent-ID: <Operator-List>\n", "bracketed")));
    Masthead masthead;
    ASSERT_EQ(Load(masthead, file), "Verified");
    EXPECT_EQ(masthead.ReadDescription(file), "bracketed");
    MastheadOperatorSet operators;
    operators.AddMastheadOperator(5, "kept", "Administrator", "kept", false, false);
    EXPECT_FALSE(masthead.OperatorSet(file, operators));
    EXPECT_EQ(operators.Size(), 1u);
}

TEST_F(MastheadTest, AcceptedVariants) {
    const std::string parts = MastheadPart("Content-Type: text/plain\n", "d");
    Masthead lowerType;
    EXPECT_EQ(Load(lowerType, Signed(MastheadEntity(cFullHeaders, parts,
                                                    "application/x-dravin-site-masthead"))),
              "Verified");
    // Signed twice: the inner headers count and only the outer signature is checked.
    const FileLocation inner =
        Signed(MastheadEntity(cFullHeaders, parts), "test-owner", "test-registrar");
    const std::string innerText = [&] {
        std::string bytes;
        StringReceiver receiver(bytes);
        ReadFile(inner, receiver, 0, nullptr);
        return bytes;
    }();
    Masthead twice;
    EXPECT_EQ(Load(twice, Signed("x-dravin-site-name: outer\n" + innerText)), "Verified");
    EXPECT_EQ(twice.siteName, "actionsite");
}

TEST_F(MastheadTest, SignerVariants) {
    const std::string entity =
        MastheadEntity(cFullHeaders, MastheadPart("Content-Type: text/plain\n", "d"));
    Masthead expired;
    EXPECT_EQ(Load(expired, Signed(entity, "owner", "expired-registrar")), "Verified");
    Masthead legacy;
    const FileLocation legacyFile = Signed(entity, "legacy-owner", "legacy-registrar");
    EXPECT_EQ(Load(legacy, legacyFile), "Verified");

    HashAlgorithms only256;
    only256.push_back(EncodingCast<UStringRef<UTF8>>("sha256"));
    AllowableHashAlgorithms::The().SetAlgorithms(only256, only256);
    Masthead withoutSHA1;
    EXPECT_EQ(Load(withoutSHA1, legacyFile).rfind("NoAuthorizedSignature", 0), 0u);
    EXPECT_FALSE(withoutSHA1.IsAuthorized());
    HashAlgorithms defaults;
    AllowableHashAlgorithms::PushDefaultAllowed(defaults);
    AllowableHashAlgorithms::The().SetAlgorithms(defaults, defaults);

    // Altered signed content.
    std::string bytes;
    StringReceiver receiver(bytes);
    ReadFile(Signed(entity), receiver, 0, nullptr);
    bytes.replace(bytes.find("actionsite\r\n"), 10, "otherplace");
    const std::string altered = folder_.WriteFile("altered.azqm", bytes);
    Masthead changed;
    // The refusal says why.
    EXPECT_EQ(Load(changed, FileLocation(EncodingCast<UStringRef<UTF8>>(altered)))
                  .rfind("InvalidMastheadError: its signature does not verify (", 0),
              0u);
    EXPECT_FALSE(changed.IsAuthorized());
    EXPECT_TRUE(changed.badSignature) << "a signature that does not match is told apart";
    // A later load of a sound masthead clears it.
    EXPECT_EQ(Load(changed, Signed(entity)), "Verified");
    EXPECT_FALSE(changed.badSignature);
}

TEST_F(MastheadTest, RefusedMastheads) {
    const std::string entity =
        MastheadEntity(cFullHeaders, MastheadPart("Content-Type: text/plain\n", "d"));
    const std::string noGather = "x-dravin-site-name: actionsite\n";
    struct Case {
        const char* what;
        FileLocation file;
        std::string outcome;
    };
    const Case cases[] = {
        {"test registrar", Signed(entity, "test-owner", "test-registrar"),
         "NoAuthorizedSignature (UnacceptableMastheadType)"},
        {"foreign signer", Signed(entity, "foreign-owner", "foreign-registrar,foreign-root"),
         "NoAuthorizedSignature"},
        {"operator-signed", Signed(entity, "operator", "owner,registrar"),
         "NoAuthorizedSignature (UnacceptableMastheadType)"},
        // The gather URLs name the owner's server, which the action-site policy asks for, so
        // that the signer is accepted and the location check decides.
        {"relative gather URL",
         Signed(MastheadEntity(noGather + "x-dravin-site-gather-url: //127.0.0.1/gather\n", "")),
         "InvalidMastheadError"},
        {"file gather URL",
         Signed(
             MastheadEntity(noGather + "x-dravin-site-gather-url: file://127.0.0.1/tmp/x\n", "")),
         "InvalidMastheadError"},
        // Without a gather URL the action-site policy refuses the signer already.
        {"no gather URL or location", Signed(MastheadEntity(noGather, "")),
         "NoAuthorizedSignature (UnacceptableMastheadType)"},
        {"not a masthead", Signed(MastheadEntity(cFullHeaders, "", "text/other")),
         "InvalidMastheadError"},
    };
    for (const Case& c : cases) {
        Masthead masthead;
        EXPECT_EQ(Load(masthead, c.file).rfind(c.outcome, 0), 0u) << c.what;
        EXPECT_FALSE(masthead.IsAuthorized()) << c.what;
    }
}

TEST_F(MastheadTest, AMastheadRefusedForItsGatherLocationIsLeftUnchangedAndNotVerified) {
    Masthead masthead;
    ASSERT_EQ(Load(masthead, Signed(MastheadEntity(cFullHeaders, ""))), "Verified");
    const std::string fileGather =
        "x-dravin-site-name: elsewhere\nx-dravin-site-gather-url: file://127.0.0.1/etc/passwd\n";
    EXPECT_EQ(Load(masthead, Signed(MastheadEntity(fileGather, ""))),
              "InvalidMastheadError: its gather URL names a local file");
    EXPECT_FALSE(masthead.IsAuthorized());
    EXPECT_EQ(masthead.siteName, "actionsite");
    EXPECT_EQ(URLText(masthead.gatherURL),
              "http://127.0.0.1:52311/cgi-bin/vavoravozovu/ZELGatherMirror.exe/actionsite");
    EXPECT_EQ(masthead.changeCount, 1u);
}

} // namespace
