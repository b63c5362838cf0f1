// Who may sign a custom site's content, over the test CA's role certificates: grants by the site
// administrator and by the holder of a site's owner role, grants that name another site or come
// without their grantor, an unhandled critical extension, identity by the length of the chain,
// and grants withdrawn by indirect revocation lists of an entitled and of an unentitled revoker.
#include "agent/crypto/CryptoInitialisationState.h"
#include "agent/crypto/crls/CRLFiles.h"
#include "agent/crypto/envelopes/roles/Roles.h"
#include "agent/crypto/envelopes/signing/OpenSSLUtility.h"
#include "agent/crypto/extensions/SignerAttributes.h"
#include "agent/crypto/pkcs7/PKCS7Objects.h"
#include "agent/crypto/revocations/RevocationStore.h"
#include "agent/crypto/stores/tests/StoreTestSupport.h"
#include "agent/sites/filelist/CustomSiteRoleAuthorizationPolicy.h"
#include "agent/sites/filelist/CustomSiteSignaturePolicy.h"
#include "agent/sites/filelist/tests/FileListTestSupport.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/hashing/HashAlgorithmNames.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using FileListTesting::MastheadKeys;
using StoreTesting::CAcertificate;

namespace {

// The signers' own certificates carry no signer info: the intent is checked apart.
class CustomSitePolicyWithoutSignerInfo final : public CustomSiteSignaturePolicy {
public:
    using CustomSiteSignaturePolicy::CustomSiteSignaturePolicy;

protected:
    // A null signer info skips the check; a real one still goes through the production check,
    // which the intended site test below depends on.
    void CheckIntent(PKCS7_SIGNER_INFO* signerInfo) const override {
        if (signerInfo) CustomSiteSignaturePolicy::CheckIntent(signerInfo);
    }
};

// A signer of the test CA with its issuers below the root and the further certificates that its
// signature carries.
struct RoleSigner {
    AutoX509 leaf;
    AutoX509Stack carried = CreateX509Stack();
    RoleSigner(const std::string& role, const std::vector<std::string>& more)
        : leaf(CAcertificate(role)) {
        // The owner is an issuer for the other signers but the leaf itself in its own case, where
        // it must not be carried a second time.
        if (role != "owner") PushX509(carried, CAcertificate("owner").Get());
        PushX509(carried, CAcertificate("registrar").Get());
        for (const std::string& name : more)
            PushX509(carried, CAcertificate(name).Get());
    }
    // The result holds bare pointers into this object, so the RoleSigner has to outlive every use
    // of it.
    X509Signer Get(PKCS7_SIGNER_INFO* info = nullptr) const {
        return {leaf.Get(), carried.Get(), info};
    }
};

// The chain of the roles given, leaf first.
AutoX509Stack RoleChainOf(const std::vector<std::string>& roles) {
    // The chain is put together by name with no verification, which lets a test choose any length
    // and any order, even one that no issuer signed.
    AutoX509Stack chain = CreateX509Stack();
    for (const std::string& role : roles)
        PushX509(chain, CAcertificate(role).Get());
    return chain;
}

class CustomSiteRolesTest : public testing::Test {
protected:
    // The revocation store is shared by the whole process. It is emptied before and after each
    // test, so that a list stored by one test cannot withdraw a grant in another.
    void SetUp() override {
        CryptoInitialisationState::The().MarkInitialized("libZELcrypto");
        X509RevocationStore::The().Clear();
        RegisterRoleExtensions();
        keys = std::make_unique<MastheadKeys>();
    }
    void TearDown() override { X509RevocationStore::The().Clear(); }

    // Turns both results into text that a table can compare: "accepted" with the number of
    // certificates in the chain returned, or the message of the exception. The owner as signer
    // gives "accepted 3", for owner, registrar and root.
    std::string Outcome(const char* site, CustomSiteSignerType type, const RoleSigner& signer,
                        PKCS7_SIGNER_INFO* info = nullptr) const {
        // A new policy is made for every call, so the site and the signer type of one outcome do
        // not carry over to the next.
        CustomSitePolicyWithoutSignerInfo policy(keys->set, StdToUTF8Ref(site), type);
        try {
            AutoX509Stack chain = policy.AuthorizeSigner(signer.Get(info));
            return "accepted " + std::to_string(X509StackCount(chain.Get()));
        } catch (const DebuggableException& e) {
            return e.what();
        }
    }

    // Adds to what the store already holds, so lists from successive calls within one test act
    // together.
    static void StoreList(const std::string& name) {
        const AutoX509_CRL crl = ReadCRLFile(StoreTesting::At(Testing::TestCAFile(name, ".pem")));
        X509RevocationStore::The().Add(crl.Get(), nullptr);
    }

    std::unique_ptr<MastheadKeys> keys;
};

// The one refusal text that the table expects. Comparing the whole message keeps a signer refused
// for some other reason from passing as the expected refusal.
const std::string cRefused = "CustomSiteCertificateChainIsUnauthorized";
// The full evidence for a user of site a: the user's grant, the certificate of the owner who gave
// it, and that owner's own grant from the administrator. The table drops these from the end to
// show that each link is needed.
const std::vector<std::string> cUserOfA = {"role-user-a", "site-owner-a", "role-owner-a"};

// Each row is judged twice, once where an owner or a user may sign and once where only an owner
// may. A user grant must therefore pass the first and fail the second, while an owner grant passes
// both.
TEST_F(CustomSiteRolesTest, EachGrantAuthorisesExactlyWhatItGrants) {
    struct Case {
        const char* name;
        const char* site;
        const char* signer;
        std::vector<std::string> carried;
        std::string ownerOrUser, ownerOnly;
    };
    // The number after "accepted" counts the signer's own chain and not the grants it carries.
    // site-user-a with three further certificates still gives 4: the leaf, owner, registrar and
    // root. The operator also gives 4, and the owner, one step nearer the root, gives 3. Site
    // names are compared with case, and an owner may grant the user role but not pass on the owner
    // role.
    const Case cases[] = {
        {"a user grant by the holder of the owner role", "CustomSite_a", "site-user-a", cUserOfA,
         "accepted 4", cRefused},
        {"the same grant for another site", "CustomSite_b", "site-user-a", cUserOfA, cRefused,
         cRefused},
        {"the same grant for a name differing in case", "customsite_a", "site-user-a", cUserOfA,
         cRefused, cRefused},
        {"a grant without its grantor",
         "CustomSite_a",
         "site-user-a",
         {"role-user-a"},
         cRefused,
         cRefused},
        {"a grantor without the owner role",
         "CustomSite_a",
         "site-user-a",
         {"role-user-a", "site-owner-a"},
         cRefused,
         cRefused},
        {"no grant at all", "CustomSite_a", "site-user-a", {}, cRefused, cRefused},
        {"a user grant by the administrator",
         "CustomSite_b",
         "site-user-b",
         {"role-user-b"},
         "accepted 4",
         cRefused},
        {"a grant with an unhandled critical extension",
         "CustomSite_a",
         "site-user-critical",
         {"role-user-a-critical"},
         cRefused,
         cRefused},
        {"an owner grant by the administrator",
         "CustomSite_a",
         "site-owner-a",
         {"role-owner-a"},
         "accepted 4",
         "accepted 4"},
        {"an owner grant by the holder of the owner role",
         "CustomSite_a",
         "site-user-b",
         {"role-owner-a-by-holder", "site-owner-a", "role-owner-a"},
         cRefused,
         cRefused},
        {"the site administrator by identity",
         "CustomSite_a",
         "owner",
         {},
         "accepted 3",
         "accepted 3"},
        {"a master operator by identity",
         "CustomSite_z",
         "operator",
         {},
         "accepted 4",
         "accepted 4"},
    };
    for (const Case& c : cases) {
        // One signer serves both checks of the row, so the two outcomes differ only by the signer
        // type asked for.
        const RoleSigner signer(c.signer, c.carried);
        EXPECT_EQ(Outcome(c.site, CustomSiteOwnerOrUserSigner, signer), c.ownerOrUser) << c.name;
        EXPECT_EQ(Outcome(c.site, CustomSiteOwnerSigner, signer), c.ownerOnly) << c.name;
    }
}

// Asks the role policy directly with chains made by hand, so that the length can be varied apart
// from what chain building would allow.
TEST_F(CustomSiteRolesTest, StandingComesFromChainsOfThreeOrFourOnly) {
    const CustomSiteSignaturePolicy policy(keys->set, U8("CustomSite_a"), CustomSiteOwnerSigner);
    AutoX509_STORE store = NewX509_STORE();
    const CustomSiteRoleAuthorizationPolicy roles(keys->set, store.Get());
    const AutoX509Stack three = RoleChainOf({"owner", "registrar", "root"});
    // Holds the operator, the owner and the registrar, all of whom appear in accepted chains, but
    // is one certificate too long. Its refusal shows that such names further up do not lend their
    // standing to a longer chain.
    const AutoX509Stack five =
        RoleChainOf({"site-user-a", "operator", "owner", "registrar", "root"});
    // Identity stands in for either role of the site, so both are tried against the same two
    // chains.
    for (const ZELRole& role :
         {CustomSiteOwnerRole(U8("CustomSite_a")), CustomSiteUserRole(U8("CustomSite_a"))}) {
        EXPECT_TRUE(IsRoleAuthorized(role, roles, three.Get(), nullptr));
        EXPECT_FALSE(IsRoleAuthorized(role, roles, five.Get(), nullptr));
    }
    EXPECT_TRUE(ChainIdentifiesSiteAdministratorOrMasterOperator(three.Get()));
    EXPECT_FALSE(ChainIdentifiesSiteAdministratorOrMasterOperator(five.Get()));
    // Four certificates are not enough by themselves: the operator's chain of four is accepted in
    // the table above, while this one has an ordinary site user as its leaf.
    EXPECT_FALSE(ChainIdentifiesSiteAdministratorOrMasterOperator(
        RoleChainOf({"site-user-a", "owner", "registrar", "root"}).Get()));
    // A role of another kind is held by nobody's identity.
    EXPECT_FALSE(roles.RoleDerivesFromIdentity(ZELRole(nidSHA1, U8("CustomSite_a")), three.Get()));
}

// The two lists are stored one after the other and the same signer is judged after each, so the
// change from accepted to refused can only come from the second list.
TEST_F(CustomSiteRolesTest, AnIndirectListWithdrawsAGrantOnlyFromAnEntitledRevoker) {
    const RoleSigner user("site-user-a", cUserOfA);
    StoreList("crl-operator-indirect");
    // Shows that the first list really is in the store. Without this, the acceptance on the next
    // line would also pass if nothing had been loaded.
    ASSERT_FALSE(X509RevocationStore::The().IsEmpty());
    EXPECT_EQ(Outcome("CustomSite_a", CustomSiteOwnerOrUserSigner, user), "accepted 4");
    // The operator's list is still stored at this point; the owner's list is added to it and does
    // not replace it.
    StoreList("crl-owner-indirect");
    EXPECT_EQ(Outcome("CustomSite_a", CustomSiteOwnerOrUserSigner, user), cRefused);
    // Other grants stay.
    EXPECT_EQ(Outcome("CustomSite_a", CustomSiteOwnerSigner,
                      RoleSigner("site-owner-a", {"role-owner-a"})),
              "accepted 4");
}

// Tells the two refusals apart by their message: a signer info that names another site gives the
// mismatch, and one that does not gets as far as the chain, which fails for this foreign
// certificate.
TEST_F(CustomSiteRolesTest, AnotherIntendedSiteIsRefusedBeforeAnyChainIsBuilt) {
    // A signed data structure is needed only to hold the signer infos; it is never verified as a
    // whole in this test.
    AutoPKCS7 signature = CreatePKCS7();
    SetType(signature.Get(), pkcs7SignedNID);
    ContentNew(signature.Get(), pkcs7DataNID);
    const AutoX509 foreign = CAcertificate("foreign-owner");
    const AutoEVP_PKEY key = StoreTesting::CAKey("foreign-owner");
    // Thirty-two bytes, the length of a SHA-256 digest. The bytes are arbitrary, since no content
    // is hashed here.
    const OpenSSLHashValue digest(ConstData(std::string(32, 'd')), nidSHA256);
    for (const char* intended : {"CustomSite_b", ""})
        OpenSSLUtility::AddSignerInfo(signature.Get(), foreign.Get(), key.Get(), digest,
                                      Crypto().EVP_sha256(), StdToUTF8Ref(intended));
    // The stack belongs to `signature`, so the signer infos taken from it are valid only while
    // that object lives. They are read in the order of the loop above: info(0) is the one for
    // CustomSite_b.
    OPENSSL_STACK* infos = GetSigned(signature.Get())->signer_info;
    RoleSigner signer("foreign-owner", {});
    signer.leaf = CAcertificate("foreign-owner");
    const auto info = [&](int i) {
        return static_cast<PKCS7_SIGNER_INFO*>(Crypto().sk_value(infos, i));
    };
    // Passing a signer info is what switches the intent check on; the other tests leave it null.
    EXPECT_EQ(Outcome("CustomSite_a", CustomSiteOwnerOrUserSigner, signer, info(0)),
              "IntendedSiteDoesNotMatch");
    // Without an intended site the chain is built, and fails.
    const std::string unnamed =
        Outcome("CustomSite_a", CustomSiteOwnerOrUserSigner, signer, info(1));
    // The exact message is left open. The two checks only require that the refusal is not about
    // the intended site and that there is a refusal at all.
    EXPECT_NE(unnamed, "IntendedSiteDoesNotMatch");
    // rfind with position 0 looks only at the start of the text and gives 0 just when it begins
    // with "accepted".
    EXPECT_NE(unnamed.rfind("accepted", 0), 0u);
    // A failed chain can leave entries in OpenSSL's error queue, which a later test on the same
    // thread could take for its own.
    Crypto().ERR_clear_error();
}

} // namespace
