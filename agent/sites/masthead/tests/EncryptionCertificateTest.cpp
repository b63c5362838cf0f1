// The masthead's encryption certificate: found by its Content-ID in any letter case, looked for
// only after the signatures verified, returned expired, and withdrawn only by an indirect
// revocation list of the masthead's own owner; the policy's store and owners; file forms read
// under LC_ALL=C and C.UTF-8 alike.
#include "agent/sites/masthead/EncryptionCertificate.h"

#include "agent/crypto/CryptoInitialisationState.h"
#include "agent/crypto/crls/CRLFiles.h"
#include "agent/crypto/extensions/ProductExtensions.h"
#include "agent/crypto/revocations/RevocationStore.h"
#include "agent/crypto/stores/tests/StoreTestSupport.h"
#include "agent/masthead/MastheadErrors.h"
#include "agent/sites/masthead/tests/SignedMastheads.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/cryptoseam/CryptoFailures.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using SignedMastheads::Entity;
using SignedMastheads::Part;
using SignedMastheads::SignedBy;
using SignedMastheads::SignedByCLI;
using StoreTesting::CAcertificate;

const char cListPart[] = "version=2\n:seq=1:cn=Jane:type=Admin:dbname=jane:actions=Enable:\n";

// Builds an unsigned entity of three parts: a description without a Content-ID, an operator list,
// and the test CA's certificate for `role` under the given Content-ID. The certificate comes last,
// so a reader has to pass over the other two parts to find it.
std::string WithCertificate(const std::string& role, const std::string& contentID) {
    return Entity(Part("Content-Type: text/plain\n", "The description.") +
                  Part("Content-Type: text/plain\nContent-ID: Operator-List\n", cListPart) +
                  Part("Content-Type: text/plain\nContent-ID: " + contentID + "\n",
                       Testing::ReadTestCAFile(role + ".pem")));
}

UStringRef<UTF8> MastheadText(const std::string& text) {
    return EncodingCast<UStringRef<UTF8>>(text);
}

class EncryptionCertificateTest : public testing::Test {
protected:
    void SetUp() override {
        // The tests call the crypto functions directly, so the library's state is marked before
        // any of them runs.
        CryptoInitialisationState::The().MarkInitialized("libZELcrypto");
        // The store is shared by the whole process. It is emptied before and after each test, so
        // that a list added by one cannot withdraw a certificate in another.
        X509RevocationStore::The().Clear();
    }
    void TearDown() override { X509RevocationStore::The().Clear(); }

    // Offers the test CA's list to the revocation store, with its supporting certificates.
    void Revoke(const std::string& name) {
        const AutoX509_CRL crl =
            ReadCRLFile(FileLocation(MastheadText(Testing::TestCAFile(name, ".pem"))));
        // The certificates that come with the list are handed over too, because the cases below
        // depend on the chain of the list's issuer and not just on the list.
        AutoX509Stack supporting = GetSupportingCertificates(crl.Get());
        X509RevocationStore::The().Add(crl.Get(), supporting.Get());
    }

    static bool Same(X509* a, X509* b) { return Crypto().X509_cmp(a, b) == 0; }

    Testing::TemporaryFolder folder;
    // The certificate the lookups are expected to return, read separately from the test CA.
    AutoX509 encryption = CAcertificate("encryption");
};

TEST_F(EncryptionCertificateTest, TheCertificateIsFoundByItsContentIDInAnyLetterCase) {
    for (const char* id :
         {"Encryption-Certificate", "encryption-certificate", "ENCRYPTION-CERTIFICATE"}) {
        SCOPED_TRACE(id);
        // The Content-ID lies inside the signed entity, so each spelling needs a masthead signed
        // anew.
        const std::string masthead = SignedByCLI(WithCertificate("encryption", id));
        SignatureSet signatures;
        const AutoX509 found =
            LoadEncryptionCertificateAndSignatures(MastheadText(masthead), signatures);
        EXPECT_TRUE(Same(found.Get(), encryption.Get()));
        // The lookup also leaves the verified signer in the caller's set.
        EXPECT_EQ(signatures.AuthorizedSignerCount(), 1u);
    }
}

TEST_F(EncryptionCertificateTest, WithoutThePartTheSignaturesAreCheckedFirst) {
    const std::string noPart = SignedByCLI(
        Entity(Part("Content-Type: text/plain\nContent-ID: Operator-List\n", cListPart)));
    SignatureSet signatures;
    // The set holds an authorised signer although the call throws, which shows that the signatures
    // were settled before the missing part was reported.
    EXPECT_THROW(LoadEncryptionCertificateAndSignatures(MastheadText(noPart), signatures),
                 NoEncryptionCertificateFound);
    EXPECT_EQ(signatures.AuthorizedSignerCount(), 1u);

    // A part with the right Content-ID but no content counts as no certificate, the same as a
    // missing part.
    const std::string emptyPart = SignedByCLI(
        Entity(Part("Content-Type: text/plain\nContent-ID: Encryption-Certificate\n", "")));
    EXPECT_THROW(LoadEncryptionCertificate(MastheadText(emptyPart)), NoEncryptionCertificateFound);

    // Content that is present but is not PEM gives the PEM reader's own error, so a damaged
    // certificate can be told from a missing one.
    const std::string notACertificate = SignedByCLI(Entity(
        Part("Content-Type: text/plain\nContent-ID: Encryption-Certificate\n", "no PEM here")));
    EXPECT_THROW(LoadEncryptionCertificate(MastheadText(notACertificate)), PEMReadX509Failed);

    // A foreign signer: the masthead reader refuses before any part is looked at.
    const std::string foreign = SignedByCLI(WithCertificate("encryption", "Encryption-Certificate"),
                                            "foreign-owner", "foreign-registrar");
    EXPECT_THROW(LoadEncryptionCertificate(MastheadText(foreign)), NoAuthorizedSignature);
    std::string altered = SignedByCLI(WithCertificate("encryption", "Encryption-Certificate"));
    // The text is changed after signing, and "The" becomes "THE" at the same length. The MIME
    // structure therefore stays intact and the signature check is what fails.
    altered.replace(altered.find("The description."), 3, "THE");
    EXPECT_THROW(LoadEncryptionCertificate(MastheadText(altered)), PKCS7SignatureVerifyFailed);
}

TEST_F(EncryptionCertificateTest, AnExpiredCertificateIsReturned) {
    const std::string masthead =
        SignedByCLI(WithCertificate("expired-encryption", "Encryption-Certificate"));
    const AutoX509 found = LoadEncryptionCertificate(MastheadText(masthead));
    // The validity dates do not stop the lookup, so a caller that needs a current certificate has
    // to check them itself.
    EXPECT_TRUE(Same(found.Get(), CAcertificate("expired-encryption").Get()));
}

TEST_F(EncryptionCertificateTest, OnlyTheMastheadOwnersListWithdrawsTheCertificate) {
    const std::string masthead =
        SignedByCLI(WithCertificate("encryption", "Encryption-Certificate"));
    const struct {
        const char* list;
        bool revokes;
    } cases[] = {
        {"crl-encryption-registrar", false},   // an issuer chain of two
        {"crl-encryption-operator", false},    // of four
        {"crl-encryption-other-owner", false}, // of three, but no owner of the masthead
        {"crl-owner-indirect", false},         // withdraws another certificate
        {"crl-encryption-owner", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        // Each list is tried in an empty store, so the verdict comes from that list alone.
        X509RevocationStore::The().Clear();
        Revoke(c.list);
        if (c.revokes) {
            EXPECT_THROW(LoadEncryptionCertificate(MastheadText(masthead)),
                         CertificateIndirectlyRevoked);
        } else {
            EXPECT_TRUE(
                Same(LoadEncryptionCertificate(MastheadText(masthead)).Get(), encryption.Get()));
        }
    }
    // Every list at once: the owner's decides.
    X509RevocationStore::The().Clear();
    // Together the three lists of other issuers still withdraw nothing. Adding the owner's list to
    // the same store then changes the result, so the refused lists neither count nor get in its
    // way.
    for (const char* list :
         {"crl-encryption-registrar", "crl-encryption-operator", "crl-encryption-other-owner"})
        Revoke(list);
    EXPECT_NO_THROW(LoadEncryptionCertificate(MastheadText(masthead)));
    Revoke("crl-encryption-owner");
    EXPECT_THROW(LoadEncryptionCertificate(MastheadText(masthead)), CertificateIndirectlyRevoked);
}

TEST_F(EncryptionCertificateTest, TwoSignersWithOneOwnerKeepTheOwnerTwiceAndEachCertificateOnce) {
    // Both signatures are made with the same owner certificate, which gives a set with repeated
    // signers.
    const std::string masthead =
        SignedBy(WithCertificate("encryption", "Encryption-Certificate"), {"owner", "owner"});
    SignatureSet signatures;
    LoadEncryptionCertificateAndSignatures(MastheadText(masthead), signatures);
    // Each signature carries the owner's certificate, so each signer is found with each copy.
    ASSERT_GE(signatures.AuthorizedSignerCount(), 2u);
    // The policy is built from the set after loading, since it takes its owners from the
    // authorised signers.
    const EncryptionCertificateRevocationPolicy policy(signatures);
    // Owners are kept one per authorised signer, repeats included, so the count follows the set
    // and not the number of distinct certificates.
    ASSERT_EQ(X509StackCount(policy.Owners()),
              static_cast<int>(signatures.AuthorizedSignerCount()));
    for (int i = 0; i < X509StackCount(policy.Owners()); ++i)
        EXPECT_TRUE(Same(X509StackAt(policy.Owners(), i), CAcertificate("owner").Get()));
    // The trusted store, in contrast, holds each certificate once: root, registrar and owner make
    // 3 objects, however many signers share them.
    EXPECT_EQ(Crypto().sk_num(Crypto().X509_STORE_get0_objects(policy.TrustedStore())), 3);
    for (const char* role : {"root", "registrar", "owner"})
        EXPECT_TRUE(X509_STOREContains(policy.TrustedStore(), CAcertificate(role).Get())) << role;
}

TEST_F(EncryptionCertificateTest, TheFileFormsReadTheSignedBytesUnderEveryLocale) {
    // Text outside ASCII in the description, UTF-8 and a Latin-1 byte: neither may be converted
    // on the way to the signature check.
    const std::string entity =
        Entity(Part("Content-Type: text/plain; charset=ISO-8859-1\n", "Z\xC3\xBCrich \xE9t\xE9") +
               Part("Content-Type: text/plain\nContent-ID: Encryption-Certificate\n",
                    Testing::ReadTestCAFile("encryption.pem")));
    // The file is written once, before the locale changes, so both rounds read the same bytes. The
    // byte E9 followed by "t" is not valid UTF-8, so a conversion on the way would alter the text
    // or fail.
    const FileLocation file(MastheadText(folder.WriteFile("actionsite.azqm", SignedByCLI(entity))));
    for (const char* locale : {"C", "C.UTF-8"}) {
        SCOPED_TRACE(locale);
        // The locale is set for this round of the loop and covers both file forms below.
        Testing::ScopedLocale scoped(locale);
        EXPECT_TRUE(Same(LoadEncryptionCertificate(file).Get(), encryption.Get()));
        SignatureSet signatures;
        EXPECT_TRUE(
            Same(LoadEncryptionCertificateAndSignatures(file, signatures).Get(), encryption.Get()));
        EXPECT_EQ(signatures.AuthorizedSignerCount(), 1u);
    }
    // A missing file is reported by an exception too, and the test asks just for the common base
    // class.
    EXPECT_THROW(LoadEncryptionCertificate(FileLocation(MastheadText(folder.Child("missing")))),
                 DebuggableException);
}

} // namespace
