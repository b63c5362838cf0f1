// The masthead signature policy on the test CA's signers: which kinds it accepts for which
// chains and headers, what it throws, and the kind GetMastheadType tells from a signature set.
#include "agent/sites/masthead/MastheadSignaturePolicy.h"

#include "agent/crypto/CryptoInitialisationState.h"
#include "agent/crypto/envelopes/hashalgorithms/AllowableHashAlgorithms.h"
#include "agent/crypto/pkcs7/PKCS7Objects.h"
#include "agent/crypto/revocations/RevocationStore.h"
#include "agent/crypto/stores/tests/StoreTestSupport.h"
#include "agent/sites/masthead/SiteCertificates.h"
#include "foundation/formats/hashing/HashAlgorithmNames.h"
#include "foundation/formats/hashing/HashSet.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>

using StoreTesting::CAcertificate;

namespace {

const char cTestCAGatherURL[] =
    "http://127.0.0.1:52311/cgi-bin/vavoravozovu/ZELGatherMirror.exe/actionsite";

MastheadHeaderSet TestCAHeaders(const std::string& gatherURL = cTestCAGatherURL) {
    MastheadHeaderSet headers;
    headers.gatherURL = gatherURL;
    headers.siteName = "actionsite";
    headers.organization = "ZEL Test Organization";
    return headers;
}

// A signer of the test CA with the certificates it carries (leaf's issuers, leaf first).
struct Signer {
    AutoX509 leaf;
    AutoX509Stack carried = CreateX509Stack();
    Signer(const std::string& role, std::initializer_list<const char*> issuers)
        : leaf(CAcertificate(role)) {
        for (const char* issuer : issuers)
            PushX509(carried, CAcertificate(issuer).Get());
    }
    X509Signer Get() const { return {leaf.Get(), carried.Get(), nullptr}; }
};

// The outcome of authorising the signer: "accepted <chain length>" or the failure's class name.
std::string Outcome(const MastheadHeaderSet& headers, MastheadTypeSet types, const Signer& signer,
                    bool trustTestRoot = true) {
    MastheadSignaturePolicy policy;
    if (trustTestRoot) policy.AddTrustedCertificate(CAcertificate("root").Get());
    policy(headers, types);
    try {
        AutoX509Stack chain = policy.AuthorizeSigner(signer.Get());
        return "accepted " + std::to_string(X509StackCount(chain.Get()));
    } catch (const UnacceptableMastheadType& e) {
        return e.what();
    } catch (const DebuggableException&) {
        return "chain refused";
    }
}

class MastheadSignaturePolicyTest : public testing::Test {
protected:
    void SetUp() override {
        CryptoInitialisationState::The().MarkInitialized("libZELcrypto");
        X509RevocationStore::The().Clear();
    }
    void TearDown() override { X509RevocationStore::The().Clear(); }
};

TEST_F(MastheadSignaturePolicyTest, WhichSignersEachKindAccepts) {
    const MastheadTypeSet both = MastheadTypeSet::EnterpriseAndActionSites();
    const MastheadTypeSet action(MastheadTypeSet::actionSite);
    const MastheadTypeSet enterprise(MastheadTypeSet::enterpriseSite);
    const MastheadTypeSet consumer(MastheadTypeSet::consumer);
    const Signer owner("owner", {"registrar"});
    const Signer testOwner("test-owner", {"test-registrar"});
    const Signer foreignOwner("foreign-owner", {"foreign-registrar", "foreign-root"});
    const Signer operatorSigner("operator", {"owner", "registrar"});
    struct Case {
        const char* what;
        MastheadHeaderSet headers;
        MastheadTypeSet types;
        const Signer& signer;
        std::string outcome;
    };
    const Case cases[] = {
        {"owner, both kinds", TestCAHeaders(), both, owner, "accepted 3"},
        {"owner, action only", TestCAHeaders(), action, owner, "accepted 3"},
        {"owner, enterprise only", TestCAHeaders(), enterprise, owner, "UnacceptableMastheadType"},
        {"owner, consumer only", TestCAHeaders(), consumer, owner, "UnacceptableMastheadType"},
        {"owner, no kind", TestCAHeaders(), MastheadTypeSet(), owner, "UnacceptableMastheadType"},
        {"owner, scheme in capitals", TestCAHeaders("HTTP://127.0.0.1/"), both, owner,
         "accepted 3"},
        {"owner, other host", TestCAHeaders("http://127.0.0.2:52311/"), both, owner,
         "UnacceptableMastheadType"},
        {"owner, no gather URL", TestCAHeaders(""), both, owner, "UnacceptableMastheadType"},
        {"test registrar", TestCAHeaders(), both, testOwner, "UnacceptableMastheadType"},
        {"operator below the owner", TestCAHeaders(), both, operatorSigner,
         "UnacceptableMastheadType"},
        {"foreign root", TestCAHeaders(), both, foreignOwner, "chain refused"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Outcome(c.headers, c.types, c.signer), c.outcome) << c.what;
}

// The outcome under the built-in roots alone.
std::string BuiltInOutcome(const Signer& signer) {
    return Outcome(TestCAHeaders(), MastheadTypeSet::EnterpriseAndActionSites(), signer, false);
}

TEST_F(MastheadSignaturePolicyTest,
       TheBuiltInRootsAndTheLegacyRootOnlyWhileSHA1SignaturesAreAllowed) {
    const Signer owner("owner", {"registrar"});
    const Signer legacy("legacy-owner", {"legacy-registrar"});
    const Signer expiredRegistrar("owner", {"expired-registrar"});
    EXPECT_EQ(BuiltInOutcome(owner), "accepted 3");
    EXPECT_EQ(BuiltInOutcome(legacy), "accepted 3");
    EXPECT_EQ(BuiltInOutcome(expiredRegistrar), "accepted 3");

    HashAlgorithms only256;
    only256.push_back(EncodingCast<UStringRef<UTF8>>("sha256"));
    AllowableHashAlgorithms::The().SetAlgorithms(only256, only256);
    EXPECT_EQ(BuiltInOutcome(owner), "accepted 3");
    EXPECT_NE(BuiltInOutcome(legacy), "accepted 3");
    HashAlgorithms defaults;
    AllowableHashAlgorithms::PushDefaultAllowed(defaults);
    AllowableHashAlgorithms::The().SetAlgorithms(defaults, defaults);
}

TEST_F(MastheadSignaturePolicyTest, AnUnconfiguredPolicyAcceptsNothing) {
    MastheadSignaturePolicy policy;
    policy.AddTrustedCertificate(CAcertificate("root").Get());
    EXPECT_THROW(policy.AuthorizeSigner(Signer("owner", {"registrar"}).Get()),
                 UnacceptableMastheadType);
}

TEST(MastheadTypesTest, RegistrarNamesTellTheKindByteForByteFromTheStart) {
    EXPECT_EQ(MastheadTypeOfRegistrar(CAcertificate("registrar").Get()), MastheadType::ActionSite);
    EXPECT_EQ(MastheadTypeOfRegistrar(CAcertificate("test-registrar").Get()), MastheadType::None);
    EXPECT_EQ(MastheadTypeOfRegistrar(CAcertificate("root").Get()), MastheadType::None);
    EXPECT_EQ(MastheadTypeOfRegistrar(nullptr), MastheadType::None);
    const auto text = [](ConstData d) { return std::string(d.begin(), d.end()); };
    EXPECT_EQ(text(TestRegistrarName()), "Test ActionSite Registrar:");
    EXPECT_EQ(text(TestEnterpriseSiteRegistrarName()), "Test EnterpriseSite Registrar:");
    EXPECT_EQ(text(EnterpriseSiteRegistrarName()), "EnterpriseSite Registrar:");
}

// A detached SHA-256 signature of `content` by the role, carrying the certificates of `carried`.
AutoPKCS7 SignatureOf(const std::string& role, const std::string& carried,
                      const std::string& content) {
    static Testing::TemporaryFolder folder;
    static int made = 0;
    const std::string name = std::to_string(made++);
    const std::string input = folder.WriteFile(name + ".txt", content);
    const std::string certificates =
        folder.WriteFile(name + ".pem", Testing::ReadTestCAFile(carried + ".pem"));
    const std::string output = folder.Child(name + ".der");
    const std::string command = std::string(ZEL_OPENSSL) +
                                " smime -sign -binary -outform DER -md sha256 -in '" + input +
                                "' -signer '" + Testing::TestCAFile(role, ".pem") + "' -inkey '" +
                                Testing::TestCAFile(role, ".key") + "' -certfile '" + certificates +
                                "' -out '" + output + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(output, std::ios::binary);
    const std::string der{std::istreambuf_iterator<char>(in), {}};
    AutoBIO bio = NewBIO(ConstData(der.data(), der.size()));
    return ReadPKCS7(bio.Get());
}

MastheadType
TypeOfSignedContent(std::initializer_list<std::pair<const char*, const char*>> signers) {
    const std::string content = "masthead entity";
    SignatureSet set;
    for (const auto& [role, carried] : signers)
        set.Add(SignatureOf(role, carried, content));
    HashSet hashes;
    StartReceiveAndEnd(hashes(HashAlgorithmSet(nidSHA256)),
                       ConstData(content.data(), content.size()));
    set.VerifySigners(hashes);
    const MastheadHeaderSet headers = TestCAHeaders();
    MastheadSignaturePolicy policy;
    policy.AddTrustedCertificate(CAcertificate("root").Get());
    set.AuthorizeSigners(policy(headers, MastheadTypeSet::EnterpriseAndActionSites()));
    return GetMastheadType(set);
}

TEST_F(MastheadSignaturePolicyTest, GetMastheadTypeLooksAtTheAcceptedSigners) {
    EXPECT_EQ(TypeOfSignedContent({{"owner", "registrar"}}), MastheadType::ActionSite);
    EXPECT_EQ(TypeOfSignedContent({{"test-owner", "test-registrar"}}), MastheadType::None);
    EXPECT_EQ(TypeOfSignedContent({{"test-owner", "test-registrar"}, {"owner", "registrar"}}),
              MastheadType::ActionSite);
    EXPECT_EQ(GetMastheadType(SignatureSet()), MastheadType::None);
}

} // namespace
