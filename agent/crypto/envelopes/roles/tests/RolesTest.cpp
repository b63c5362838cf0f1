// Role values and their certificate extensions: equality by extension and exact context, the
// extension written and found again, an occurrence that does not decode ending the walk, and the
// grantor of a role certificate among the test CA's certificates.
#include "agent/crypto/envelopes/roles/Roles.h"

#include "agent/crypto/CryptoInitialisationState.h"
#include "agent/crypto/identifiers/ObjectIdentifiers.h"
#include "agent/crypto/stores/CertificateStores.h"
#include "agent/crypto/stores/tests/StoreTestSupport.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"

#include <gtest/gtest.h>

namespace {

using StoreTesting::CAcertificate;

class RolesTest : public testing::Test {
protected:
    void SetUp() override { CryptoInitialisationState::The().MarkInitialized("libZELcrypto"); }
};

TEST_F(RolesTest, RolesAreEqualByExtensionAndExactContext) {
    RegisterRoleExtensions();
    EXPECT_EQ(ZELCustomSiteOwnerRoleExtension(), ZELRoleCustomSiteOwnerNID());
    EXPECT_EQ(ZELCustomSiteUserRoleExtension(), ZELRoleCustomSiteUserNID());
    EXPECT_TRUE(CustomSiteUserRole(U8("CustomSite_a")) == CustomSiteUserRole(U8("CustomSite_a")));
    EXPECT_FALSE(CustomSiteUserRole(U8("CustomSite_a")) == CustomSiteUserRole(U8("customsite_a")));
    EXPECT_FALSE(CustomSiteUserRole(U8("CustomSite_a")) == CustomSiteOwnerRole(U8("CustomSite_a")));
    EXPECT_EQ(UTF8ToStd(CustomSiteOwnerRole(U8("CustomSite_a")).Context()), "CustomSite_a");
}

TEST_F(RolesTest, AnAddedExtensionGrantsItsRoleOnly) {
    AutoX509 certificate = DuplicateX509(CAcertificate("site-user-a").Get());
    const ZELRole role = CustomSiteUserRole(U8("CustomSite_x"));
    EXPECT_FALSE(GrantsRole(certificate.Get(), role));
    AddRoleExtension(certificate.Get(), CustomSiteUserRole(U8("CustomSite_y")));
    AddRoleExtension(certificate.Get(), role);
    EXPECT_TRUE(GrantsRole(certificate.Get(), role));
    EXPECT_TRUE(GrantsRole(certificate.Get(), CustomSiteUserRole(U8("CustomSite_y"))));
    EXPECT_FALSE(GrantsRole(certificate.Get(), CustomSiteOwnerRole(U8("CustomSite_x"))));
    EXPECT_FALSE(GrantsRole(certificate.Get(), CustomSiteUserRole(U8("CustomSite_"))));
    EXPECT_FALSE(GrantsRole(nullptr, role));
    // The test CA's grants.
    EXPECT_TRUE(
        GrantsRole(CAcertificate("role-user-a").Get(), CustomSiteUserRole(U8("CustomSite_a"))));
    EXPECT_FALSE(
        GrantsRole(CAcertificate("role-user-a").Get(), CustomSiteUserRole(U8("CustomSite_b"))));
    EXPECT_TRUE(
        GrantsRole(CAcertificate("role-owner-a").Get(), CustomSiteOwnerRole(U8("CustomSite_a"))));
}

TEST_F(RolesTest, AnOccurrenceThatDoesNotDecodeEndsTheWalk) {
    AutoX509 certificate = DuplicateX509(CAcertificate("site-user-a").Get());
    const ZELRole role = CustomSiteUserRole(U8("CustomSite_a"));
    // An extension of the role's type whose value is no OCTET STRING, then a granting one.
    ASN1_OCTET_STRING* value = Crypto().ASN1_OCTET_STRING_new();
    const unsigned char notAnOctetString[] = {0x02, 0x01, 0x05};
    Crypto().ASN1_OCTET_STRING_set(value, notAnOctetString, sizeof notAnOctetString);
    X509_EXTENSION* broken =
        Crypto().X509_EXTENSION_create_by_OBJ(nullptr, Crypto().OBJ_nid2obj(role.NID()), 0, value);
    ASSERT_NE(broken, nullptr);
    AddExtension(certificate.Get(), broken);
    Crypto().X509_EXTENSION_free(broken);
    Crypto().ASN1_OCTET_STRING_free(value);
    AddRoleExtension(certificate.Get(), role);
    EXPECT_FALSE(GrantsRole(certificate.Get(), role));
}

TEST_F(RolesTest, TheGrantorIsTheCertificateThatIssuedAndSignedTheGrant) {
    const AutoX509 grant = CAcertificate("role-user-a");
    const AutoX509 grantor = CAcertificate("site-owner-a");
    const AutoX509 owner = CAcertificate("owner");
    EXPECT_TRUE(IsAuthorizationGrantor(grant.Get(), grantor.Get()));
    EXPECT_FALSE(IsAuthorizationGrantor(grant.Get(), owner.Get()));
    EXPECT_FALSE(IsAuthorizationGrantor(nullptr, grantor.Get()));
    EXPECT_FALSE(IsAuthorizationGrantor(grant.Get(), nullptr));
    AutoX509Stack candidates = CreateX509Stack();
    PushX509(candidates, owner.Get());
    EXPECT_EQ(FindAuthorizationGrantor(grant.Get(), candidates.Get()), nullptr);
    PushX509(candidates, grantor.Get());
    EXPECT_EQ(
        Crypto().X509_cmp(FindAuthorizationGrantor(grant.Get(), candidates.Get()), grantor.Get()),
        0);
    // The grantor's chain builds against a store of the root and the registrar.
    AutoX509_STORE trusted = NewX509_STORE();
    AddToX509_STORE(trusted.Get(), CAcertificate("root").Get());
    AddToX509_STORE(trusted.Get(), CAcertificate("registrar").Get());
    const AutoX509Stack chain =
        BuildAuthorizationGrantorChain(grant.Get(), candidates.Get(), trusted.Get());
    EXPECT_EQ(X509StackCount(chain.Get()), 4);
    // A grant whose grantor (the owner) is not among the candidates has no chain.
    AutoX509Stack others = CreateX509Stack();
    PushX509(others, grantor.Get());
    EXPECT_EQ(BuildAuthorizationGrantorChain(CAcertificate("role-user-b").Get(), others.Get(),
                                             trusted.Get())
                  .Get(),
              nullptr);
}

} // namespace
