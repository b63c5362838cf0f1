// Revocation lists built and signed here: which of two is newer, which serials they revoke (not
// with critical extensions), who issued them (names, key identifiers, signatures), and the DER
// stack form with its malformed inputs.
#include "agent/crypto/crls/RevocationLists.h"

#include "agent/crypto/asn1/ASN1Values.h"
#include "agent/crypto/certificates/Certificates.h"
#include "agent/crypto/keys/Keys.h"
#include "agent/crypto/stores/tests/StoreTestSupport.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/cryptoseam/CryptoFailures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace StoreTesting;

namespace {

// An extension of the dotted identifier whose value is the DER `value`.
AutoX509Extension Extension(const char* identifier, bool critical, const std::string& value) {
    AutoASN1OctetString data = NewASN1OctetString(ConstData(value.data(), value.size()));
    ASN1_OBJECT* object = Crypto().OBJ_txt2obj(identifier, 1);
    AutoX509Extension extension(
        Crypto().X509_EXTENSION_create_by_OBJ(nullptr, object, critical ? 1 : 0, data.Get()));
    Crypto().ASN1_OBJECT_free(object);
    return extension;
}

const std::string criticalReason = "\x0A\x01\x01";
const std::string crlNumber = "\x02\x01\x07";

struct Entry {
    long serial;
    bool criticalReasonCode;
};

// A CRL of the root's name signed by the root's key, last updated `age` seconds ago.
AutoX509_CRL RootCRL(long age, const std::vector<Entry>& entries, bool criticalCRLExtension = false,
                     const std::string& authorityKeyID = "") {
    AutoX509 root = CAcertificate("root");
    AutoX509_CRL crl = CreateX509_CRL();
    SetIssuerName(crl.Get(), Crypto().X509_get_subject_name(root.Get()));
    SetLastUpdate(crl.Get(), NewASN1UTCTime(-age).Get());
    for (const Entry& entry : entries) {
        AutoX509_REVOKED revoked =
            NewX509_REVOKED(NewASN1Integer(entry.serial).Get(), NewASN1UTCTime(-age).Get());
        if (entry.criticalReasonCode)
            Crypto().X509_REVOKED_add_ext(revoked.Get(),
                                          Extension("2.5.29.21", true, criticalReason).Get(), -1);
        AddX509_REVOKED(crl.Get(), revoked);
    }
    if (criticalCRLExtension)
        AddExtension(crl.Get(), Extension("2.5.29.20", true, crlNumber).Get());
    if (!authorityKeyID.empty())
        AddExtension(crl.Get(), Extension("2.5.29.35", false,
                                          std::string("\x30") + char(authorityKeyID.size() + 2) +
                                              "\x80" + char(authorityKeyID.size()) + authorityKeyID)
                                    .Get());
    Sign(crl.Get(), CAKey("root").Get(), Crypto().EVP_sha256());
    return crl;
}

// A certificate with the root's subject and the root's key, signed by it, with the subject key
// identifier when one is given.
AutoX509 RootNamedCertificate(const std::string& subjectKeyID) {
    AutoX509 root = CAcertificate("root");
    AutoEVP_PKEY key = CAKey("root");
    AutoX509 certificate = CreateX509();
    SetVersion(certificate.Get(), 2);
    SetSerialNumber(certificate.Get(), NewASN1Integer(5).Get());
    SetSubjectName(certificate.Get(), Crypto().X509_get_subject_name(root.Get()));
    SetIssuerName(certificate.Get(), Crypto().X509_get_subject_name(root.Get()));
    SetNotBefore(certificate.Get(), NewASN1UTCTime(-60).Get());
    SetNotAfter(certificate.Get(), NewASN1UTCTime(3600).Get());
    SetPublicKey(certificate.Get(), key.Get());
    if (!subjectKeyID.empty())
        AddExtension(certificate.Get(),
                     Extension("2.5.29.14", false,
                               std::string("\x04") + char(subjectKeyID.size()) + subjectKeyID)
                         .Get());
    Sign(certificate.Get(), key.Get(), Crypto().EVP_sha256());
    return certificate;
}

bool Revokes(X509_CRL* crl, long serial) {
    return RevokesSerialNumber(crl, NewASN1Integer(serial).Get());
}

ConstBuffer Bytes(const std::string& bytes) {
    return ConstBuffer(ConstData(bytes.data(), bytes.size()));
}

} // namespace

TEST(RevocationListsTest, OnlyAStrictlyLaterListReplaces) {
    AutoX509_CRL older = RootCRL(7200, {});
    AutoX509_CRL newer = RootCRL(60, {});
    AutoX509_CRL same = DuplicateX509_CRL(newer.Get());
    EXPECT_TRUE(ShouldReplace(newer.Get(), older.Get()));
    EXPECT_FALSE(ShouldReplace(older.Get(), newer.Get()));
    EXPECT_FALSE(ShouldReplace(same.Get(), newer.Get()));
    EXPECT_FALSE(ShouldReplace(newer.Get(), same.Get()));
}

TEST(RevocationListsTest, CriticalExtensionsRevokeNothing) {
    AutoX509_CRL plain = RootCRL(60, {{3, false}, {4, true}, {5, true}, {5, false}});
    struct Case {
        long serial;
        bool revoked;
    };
    for (const Case& c : {Case{3, true}, Case{4, false}, Case{5, false}, Case{6, false}})
        EXPECT_EQ(Revokes(plain.Get(), c.serial), c.revoked) << c.serial;
    AutoX509_CRL critical = RootCRL(60, {{3, false}}, true);
    EXPECT_TRUE(CRLHasUnhandledCriticalExtension(critical.Get()));
    EXPECT_FALSE(Revokes(critical.Get(), 3));
}

TEST(RevocationListsTest, TheIssuerIsFoundByNameKeyIdentifierAndSignature) {
    AutoX509Stack candidates = CreateX509Stack();
    PushX509(candidates, CAcertificate("registrar").Get());
    PushX509(candidates, RootNamedCertificate("\xAB\xCD").Get());
    PushX509(candidates, RootNamedCertificate("").Get());
    AutoX509_CRL withKeyID = RootCRL(60, {}, false, "\x01\x02");
    EXPECT_EQ(FindIssuingCertificate(withKeyID.Get(), candidates.Get()),
              X509StackAt(candidates.Get(), 2));
    // Without a key identifier the first of the name whose key verifies is taken.
    AutoX509_CRL withoutKeyID = RootCRL(60, {});
    EXPECT_EQ(FindIssuingCertificate(withoutKeyID.Get(), candidates.Get()),
              X509StackAt(candidates.Get(), 1));
    AutoX509Stack others = CreateX509Stack();
    PushX509(others, CAcertificate("registrar").Get());
    EXPECT_EQ(FindIssuingCertificate(withoutKeyID.Get(), others.Get()), nullptr);
    EXPECT_FALSE(IsSignedBy(withoutKeyID.Get(), nullptr));
}

TEST(RevocationListsTest, TheStackFormRoundTripsAndRefusesOtherForms) {
    AutoX509_CRLStack empty = CreateX509_CRLStack();
    EXPECT_EQ(WriteX509_CRLStackString(empty.Get()), std::string("\xA1\x00", 2));
    AutoX509_CRLStack two = CreateX509_CRLStack();
    AddX509_CRL(two, RootCRL(60, {{3, false}}));
    AddX509_CRL(two, RootCRL(7200, {}));
    const std::string form = WriteX509_CRLStackString(two.Get());
    ReadX509_CRLStack(Bytes(std::string("\xA1\x00", 2)), two.Get());
    EXPECT_EQ(X509_CRLStackCount(two.Get()), 2);
    AutoX509_CRLStack read = CreateX509_CRLStack();
    ReadX509_CRLStack(Bytes(form), read.Get());
    ASSERT_EQ(X509_CRLStackCount(read.Get()), 2);
    EXPECT_EQ(WriteX509_CRLStackString(read.Get()), form);

    std::string plain(X509_CRLWrittenSizeBound(X509_CRLStackAt(two.Get(), 0)), '\0');
    Buffer out(Data(reinterpret_cast<std::uint8_t*>(plain.data()), plain.size()));
    WriteX509_CRL(out, X509_CRLStackAt(two.Get(), 0));
    EXPECT_EQ(plain[0], '\x30');
    EXPECT_EQ(
        Crypto().X509_CRL_cmp(ReadX509_CRL(Bytes(plain)).Get(), X509_CRLStackAt(two.Get(), 0)), 0);
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"a plain CRL", plain},
        {"empty", ""},
        {"truncated", form.substr(0, form.size() - 3)},
        {"a SET", std::string("\x31\x00", 2)},
    };
    for (const auto& [name, bytes] : cases) {
        AutoX509_CRLStack target = CreateX509_CRLStack();
        AddX509_CRL(target, RootCRL(60, {}));
        EXPECT_THROW(ReadX509_CRLStack(Bytes(bytes), target.Get()), ReadX509_CRLStackFailed)
            << name;
        EXPECT_EQ(X509_CRLStackCount(target.Get()), 1) << name;
        Crypto().ERR_clear_error();
    }
    EXPECT_THROW(ReadX509_CRL(Bytes("")), ReadX509_CRLFailed);
    Crypto().ERR_clear_error();
}

TEST(RevocationListsTest, OnlyThatVeryListIsRemoved) {
    AutoX509_CRLStack stack = CreateX509_CRLStack();
    AddX509_CRL(stack, RootCRL(60, {}));
    X509_CRL* held = X509_CRLStackAt(stack.Get(), 0);
    AutoX509_CRL copy = DuplicateX509_CRL(held);
    EXPECT_THROW(RemoveX509_CRL(stack, copy.Get()), RemoveX509_CRLFailed);
    AutoX509_CRL removed = RemoveX509_CRL(stack, held);
    EXPECT_EQ(removed.Get(), held);
    EXPECT_EQ(X509_CRLStackCount(stack.Get()), 0);
    AutoX509_CRLStack copies = DuplicateX509_CRLStack(nullptr);
    EXPECT_EQ(X509_CRLStackCount(copies.Get()), 0);
}
