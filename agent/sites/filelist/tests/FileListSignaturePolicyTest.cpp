// The file-list signature policy with keys from a masthead signed by the test CA's owner, and
// signers made here below that owner (typed "Operator", typed "Administrator", untyped) or below
// another owner: the standing rules on each kind of site, the publishing check and a policy
// without keys.
#include "agent/sites/filelist/FileListSignaturePolicy.h"

#include "agent/crypto/CryptoInitialisationState.h"
#include "agent/crypto/asn1/ASN1Values.h"
#include "agent/crypto/pkcs7/PKCS7Objects.h"
#include "agent/crypto/revocations/RevocationStore.h"
#include "agent/crypto/stores/tests/StoreTestSupport.h"
#include "agent/sites/filelist/CustomSiteSignaturePolicy.h"
#include "agent/sites/filelist/tests/FileListTestSupport.h"
#include "agent/sites/masthead/MastheadSignaturePolicy.h"
#include "agent/sites/masthead/SiteCertificates.h"
#include "foundation/formats/hashing/HashAlgorithmNames.h"
#include "foundation/formats/hashing/HashSet.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using FileListTesting::MastheadKeys;
using StoreTesting::CAcertificate;
using StoreTesting::CAKey;

namespace {

constexpr int nidCommonName = 13;
constexpr int nidNameAttribute = 173;
constexpr int utf8String = 12;

// A certificate issued by `issuer` (signed with its key) for the operator's key, with the common
// name and the name entries given.
AutoX509 IssuedBy(const std::string& issuer, const std::string& commonName,
                  const std::vector<std::string>& nameEntries, long serial) {
    const AutoX509 issuerCertificate = CAcertificate(issuer);
    AutoX509 certificate = CreateX509();
    SetVersion(certificate.Get(), 2);
    AutoASN1Integer number = NewASN1Integer(serial);
    SetSerialNumber(certificate.Get(), number.Get());
    SetIssuerName(certificate.Get(), Crypto().X509_get_subject_name(issuerCertificate.Get()));
    AutoX509_NAME name = CreateX509_NAME();
    const auto add = [&](int nid, const std::string& value) {
        Crypto().X509_NAME_add_entry_by_NID(name.Get(), nid, utf8String,
                                            reinterpret_cast<const unsigned char*>(value.data()),
                                            static_cast<int>(value.size()), -1, 0);
    };
    add(nidCommonName, commonName);
    for (const std::string& entry : nameEntries)
        add(nidNameAttribute, entry);
    SetSubjectName(certificate.Get(), name.Get());
    AutoASN1UTCTime from = NewASN1UTCTime(-3600);
    AutoASN1UTCTime to = NewASN1UTCTime(24 * 3600);
    SetNotBefore(certificate.Get(), from.Get());
    SetNotAfter(certificate.Get(), to.Get());
    const AutoX509 keyHolder = CAcertificate("operator");
    const AutoEVP_PKEY key(Crypto().X509_get_pubkey(keyHolder.Get()));
    SetPublicKey(certificate.Get(), key.Get());
    Sign(certificate.Get(), CAKey(issuer).Get(), Crypto().EVP_sha256());
    return certificate;
}

// A signer: its certificate and the certificates that came with its signature.
struct Signer {
    AutoX509 leaf;
    AutoX509Stack carried = CreateX509Stack();
    Signer(AutoX509 certificate, const std::vector<std::string>& issuers)
        : leaf(std::move(certificate)) {
        for (const std::string& issuer : issuers)
            PushX509(carried, CAcertificate(issuer).Get());
    }
    X509Signer Get() const { return {leaf.Get(), carried.Get(), nullptr}; }
};

struct Site {
    const char* name;
    bool actionSite;
    unsigned long operatorSerial;
    bool operatorSite;
};

const Site cMasterActionSite{"action site", true, 0, false};
const Site cOperatorSite{"operator site 77", true, 77, true};
const Site cOperatorSiteZero{"operator site 0", true, 0, true};
const Site cExternalSite{"external site", false, 77, true};

std::string Outcome(const Site& site, const PKCS7SignatureSet* keys, const Signer& signer) {
    FileListSignaturePolicy policy(site.actionSite, site.operatorSerial, site.operatorSite, false,
                                   "");
    if (keys) policy.SetKeys(*keys);
    try {
        AutoX509Stack chain = policy.AuthorizeSigner(signer.Get());
        return "accepted " + std::to_string(X509StackCount(chain.Get()));
    } catch (const DebuggableException& e) {
        return e.what();
    }
}

class FileListSignaturePolicyTest : public testing::Test {
protected:
    void SetUp() override {
        CryptoInitialisationState::The().MarkInitialized("libZELcrypto");
        X509RevocationStore::The().Clear();
    }
    void TearDown() override { X509RevocationStore::The().Clear(); }
};

TEST_F(FileListSignaturePolicyTest, StandingOnEachKindOfSite) {
    const MastheadKeys keys;
    const Signer owner(CAcertificate("owner"), {"registrar"});
    const Signer untyped(IssuedBy("owner", "Untyped", {}, 77), {"owner", "registrar"});
    const Signer typedOperator(IssuedBy("owner", "Typed", {"Type:Operator"}, 77),
                               {"owner", "registrar"});
    const Signer otherSerial(IssuedBy("owner", "Typed", {"Type:Operator"}, 78),
                             {"owner", "registrar"});
    const Signer zeroSerial(IssuedBy("owner", "Typed", {"Type:Operator"}, 0),
                            {"owner", "registrar"});
    const Signer lowerCaseAdministrator(IssuedBy("owner", "Admin", {"Type:administrator"}, 5),
                                        {"owner", "registrar"});
    const Signer administrator(IssuedBy("owner", "Admin", {"Type:Administrator"}, 5),
                               {"owner", "registrar"});
    const Signer emptyType(IssuedBy("owner", "Empty", {"Type:"}, 5), {"owner", "registrar"});
    const Signer belowOperator(IssuedBy("operator", "Deep", {}, 9),
                               {"operator", "owner", "registrar"});
    const Signer foreignOwner(CAcertificate("foreign-owner"),
                              {"foreign-registrar", "foreign-root"});
    const Signer registrarItself(CAcertificate("registrar"), {});
    struct Case {
        const Site& site;
        const Signer& signer;
        std::string outcome;
    };
    const std::string denied = "FileListSignatureAuthorizationDenied";
    const Case cases[] = {
        {cMasterActionSite, owner, "accepted 3"},
        {cOperatorSite, owner, "accepted 3"},
        {cExternalSite, owner, "accepted 3"},
        {cMasterActionSite, untyped, "accepted 4"},
        {cMasterActionSite, typedOperator, denied},
        {cMasterActionSite, administrator, "accepted 4"},
        {cMasterActionSite, lowerCaseAdministrator, denied},
        {cMasterActionSite, emptyType, denied},
        {cOperatorSite, typedOperator, "accepted 4"},
        {cOperatorSite, otherSerial, denied},
        {cOperatorSiteZero, zeroSerial, denied},
        {cExternalSite, typedOperator, "accepted 4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Outcome(c.site, &keys.set, c.signer), c.outcome)
            << c.site.name << ": "
            << std::string(FirstCommonName(c.signer.leaf.Get()).begin(),
                           FirstCommonName(c.signer.leaf.Get()).end());
    // A foreign owner's chain, a signer below the operator (whose certificate issues nothing) and
    // the registrar itself are refused on every kind of site.
    for (const Site* site : {&cMasterActionSite, &cOperatorSite, &cExternalSite})
        for (const Signer* signer : {&foreignOwner, &belowOperator, &registrarItself})
            EXPECT_NE(Outcome(*site, &keys.set, *signer).rfind("accepted", 0), 0u) << site->name;
}

TEST_F(FileListSignaturePolicyTest, WithoutKeysEverySignerIsRefused) {
    const Signer owner(CAcertificate("owner"), {"registrar"});
    FileListSignaturePolicy policy(true, 0, false, false, "");
    policy.AddTrustedCertificate(CAcertificate("root").Get());
    EXPECT_THROW(policy.AuthorizeSigner(owner.Get()), NoMastheadSignatureAvailable);
    const MastheadKeys keys;
    policy.SetKeys(keys.set);
    EXPECT_NO_THROW(policy.AuthorizeSigner(owner.Get()));
    policy.ClearKeys();
    EXPECT_ANY_THROW(policy.AuthorizeSigner(owner.Get()));
}

TEST_F(FileListSignaturePolicyTest, PublishingNeedsAChainOfThreeOrFourUnderAMastheadOwner) {
    const MastheadKeys keys;
    const AutoX509 owner = CAcertificate("owner");
    const AutoX509 registrar = CAcertificate("registrar");
    const AutoX509 root = CAcertificate("root");
    const AutoX509 leaf = IssuedBy("owner", "Leaf", {}, 3);
    const auto chainOf = [](std::initializer_list<X509*> certificates) {
        AutoX509Stack chain = CreateX509Stack();
        for (X509* c : certificates)
            PushX509(chain, c);
        return chain;
    };
    EXPECT_TRUE(IsCertificateAuthorizedToPublish(
        keys.set, chainOf({owner.Get(), registrar.Get(), root.Get()}).Get()));
    EXPECT_TRUE(IsCertificateAuthorizedToPublish(
        keys.set, chainOf({leaf.Get(), owner.Get(), registrar.Get(), root.Get()}).Get()));
    EXPECT_FALSE(
        IsCertificateAuthorizedToPublish(keys.set, chainOf({registrar.Get(), root.Get()}).Get()));
    EXPECT_FALSE(IsCertificateAuthorizedToPublish(
        keys.set,
        chainOf({leaf.Get(), leaf.Get(), owner.Get(), registrar.Get(), root.Get()}).Get()));
    EXPECT_FALSE(IsCertificateAuthorizedToPublish(
        SignatureSet(), chainOf({owner.Get(), registrar.Get(), root.Get()}).Get()));
    EXPECT_THROW(CheckCertificateAuthorizedToPublish(SignatureSet(), nullptr),
                 CertificateNotAuthorizedToPublish);
}

TEST_F(FileListSignaturePolicyTest, ALegacyOnlyMastheadAlsoTrustsTheCurrentAnchorsOnActionSites) {
    const MastheadKeys legacy("legacy-owner", "legacy-registrar");
    const MastheadKeys current;
    EXPECT_TRUE(FileListSignaturePolicy::Has1024ActionSiteMastheadSignatureOnly(legacy.set));
    EXPECT_FALSE(FileListSignaturePolicy::Has1024ActionSiteMastheadSignatureOnly(current.set));
    EXPECT_FALSE(FileListSignaturePolicy::Has1024ActionSiteMastheadSignatureOnly(SignatureSet()));
    // A signer under the current registrar: its chain is built only where the current anchors
    // were added; it then fails the publishing check, its owner not being the masthead's.
    const Signer owner(CAcertificate("owner"), {});
    EXPECT_EQ(Outcome(cMasterActionSite, &legacy.set, owner), "CertificateNotAuthorizedToPublish");
    EXPECT_NE(Outcome(cExternalSite, &legacy.set, owner), "CertificateNotAuthorizedToPublish");
    EXPECT_EQ(Outcome(cExternalSite, &legacy.set, Signer(CAcertificate("legacy-owner"), {})),
              "accepted 3");
}

// The signers below carry no signer info, so the intended-site check (of the signer info) is
// left to the signature tests.
class CustomSitePolicyWithoutIntent final : public CustomSiteSignaturePolicy {
public:
    using CustomSiteSignaturePolicy::CustomSiteSignaturePolicy;

protected:
    void CheckIntent(PKCS7_SIGNER_INFO*) const override {}
};

// The custom-site policy: only the site administrator (the owner's own chain) and master
// operators (administrator-typed signers below the owner) hold the custom-site roles; a policy
// over a masthead without authorised signers trusts nothing.
TEST_F(FileListSignaturePolicyTest, CustomSitesAcceptTheAdministratorAndMasterOperators) {
    const MastheadKeys keys;
    const auto outcome = [](const SignatureSet& masthead, const Signer& signer,
                            CustomSiteSignerType type) -> std::string {
        CustomSitePolicyWithoutIntent policy(masthead, U8("CustomSite_Tools"), type);
        try {
            AutoX509Stack chain = policy.AuthorizeSigner(signer.Get());
            return "accepted " + std::to_string(X509StackCount(chain.Get()));
        } catch (const DebuggableException& e) {
            return e.what();
        }
    };
    const std::string refused = "CustomSiteCertificateChainIsUnauthorized";
    const Signer owner(CAcertificate("owner"), {"registrar"});
    const Signer administrator(IssuedBy("owner", "Admin", {"Type:Administrator"}, 5),
                               {"owner", "registrar"});
    const Signer untyped(IssuedBy("owner", "Untyped", {}, 6), {"owner", "registrar"});
    const Signer typedOperator(IssuedBy("owner", "Typed", {"Type:Operator"}, 7),
                               {"owner", "registrar"});
    const Signer foreignOwner(CAcertificate("foreign-owner"),
                              {"foreign-registrar", "foreign-root"});
    for (CustomSiteSignerType type : {CustomSiteOwnerSigner, CustomSiteOwnerOrUserSigner}) {
        EXPECT_EQ(outcome(keys.set, owner, type), "accepted 3");
        EXPECT_EQ(outcome(keys.set, administrator, type), "accepted 4");
        // An untyped certificate counts as administrator-typed.
        EXPECT_EQ(outcome(keys.set, untyped, type), "accepted 4");
        EXPECT_EQ(outcome(keys.set, typedOperator, type), refused);
        EXPECT_NE(outcome(keys.set, foreignOwner, type).rfind("accepted", 0), 0u);
    }
    EXPECT_EQ(outcome(keys.set, owner, static_cast<CustomSiteSignerType>(2)), refused);
    const SignatureSet empty;
    EXPECT_NE(outcome(empty, owner, CustomSiteOwnerOrUserSigner).rfind("accepted", 0), 0u);
}

} // namespace
