// Trust stores and chain verification: one class per verification error, the test CA's chain,
// held certificates, and the tolerated time errors (an expired client certificate with a version
// is not tolerated).
#include "agent/crypto/stores/CertificateStores.h"

#include "agent/crypto/asn1/ASN1Values.h"
#include "agent/crypto/certificates/Certificates.h"
#include "agent/crypto/names/NameComparison.h"
#include "agent/crypto/stores/tests/StoreTestSupport.h"
#include "foundation/io/cryptoseam/AutoBIO.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/cryptoseam/CryptoFailures.h"
#include "testing/TestCertificateAuthority.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace StoreTesting;

namespace {

AutoX509_STORE RootStore() {
    AutoX509_STORE store = NewX509_STORE();
    AddToX509_STORE(store.Get(), CAcertificate("root").Get());
    return store;
}

// A leaf issued by the root, valid between the two offsets from now (seconds), with the
// client-certificate version extension when `version` is given.
AutoX509 RootIssuedLeaf(long from, long to, std::optional<long> version) {
    AutoX509 root = CAcertificate("root");
    AutoX509 leaf = CreateX509();
    SetVersion(leaf.Get(), 2);
    SetSerialNumber(leaf.Get(), NewASN1Integer(99).Get());
    AutoX509_NAME name = CreateX509_NAME();
    AddEntry(name.Get(), 13, AsciiText("Leaf"), 0);
    SetSubjectName(leaf.Get(), name.Get());
    SetIssuerName(leaf.Get(), Crypto().X509_get_subject_name(root.Get()));
    SetNotBefore(leaf.Get(), NewASN1UTCTime(from).Get());
    SetNotAfter(leaf.Get(), NewASN1UTCTime(to).Get());
    AutoEVP_PKEY key = CAKey("operator");
    SetPublicKey(leaf.Get(), key.Get());
    if (version) {
        AutoASN1Integer value = NewASN1Integer(*version);
        unsigned char der[16];
        unsigned char* at = der;
        const int length = Crypto().i2d_ASN1_INTEGER(value.Get(), &at);
        AutoASN1OctetString data = NewASN1OctetString(ConstData(der, std::size_t(length)));
        ASN1_OBJECT* identifier = Crypto().OBJ_txt2obj("1.3.6.1.4.1.30517.13", 1);
        AutoX509Extension extension(
            Crypto().X509_EXTENSION_create_by_OBJ(nullptr, identifier, 0, data.Get()));
        Crypto().ASN1_OBJECT_free(identifier);
        AddExtension(leaf.Get(), extension.Get());
    }
    Sign(leaf.Get(), CAKey("root").Get(), Crypto().EVP_sha256());
    return leaf;
}

template <class Failure>
std::optional<int> VerifyFailureCode(X509_STORE* store, X509* leaf) {
    try {
        BuildVerifiedChain(store, leaf, nullptr, 7);
    } catch (const Failure& failure) {
        return failure.code;
    }
    return std::nullopt;
}

constexpr long day = 24 * 60 * 60;

} // namespace

TEST(CertificateVerificationTest, EachCodeHasItsClassAndTheRestTheGenericOne) {
    try {
        ThrowX509VerifyError(10);
    } catch (const X509VerifyError<10>& error) {
        EXPECT_STREQ(error.what(), "X509VerifyError<10>");
        EXPECT_EQ(error.code, 10);
    }
    EXPECT_THROW(ThrowX509VerifyError(10), X509VerifyGenericError);
    struct Case {
        int code;
        const char* text;
    };
    for (const Case& c : {Case{0, "X509VerifyGenericError"}, Case{1, "X509VerifyGenericError"},
                          Case{2, "X509VerifyError<2>"}, Case{23, "X509VerifyError<23>"},
                          Case{32, "X509VerifyError<32>"}, Case{33, "X509VerifyGenericError"},
                          Case{49, "X509VerifyGenericError"}, Case{50, "X509VerifyError<50>"},
                          Case{51, "X509VerifyGenericError"}, Case{-4, "X509VerifyGenericError"}}) {
        try {
            ThrowX509VerifyError(c.code);
            ADD_FAILURE() << c.code;
        } catch (const X509VerifyGenericError& error) {
            EXPECT_STREQ(error.what(), c.text) << c.code;
            EXPECT_EQ(error.code, c.code);
        }
    }
}

TEST(CertificateVerificationTest, TheOwnerBuildsToItsRegistrarAndRoot) {
    AutoX509_STORE store = RootStore();
    AutoX509Stack untrusted = CreateX509Stack();
    PushX509(untrusted, CAcertificate("registrar").Get());
    AutoX509 owner = CAcertificate("owner");
    AutoX509Stack chain = BuildVerifiedChain(store.Get(), owner.Get(), untrusted.Get(), 7);
    ASSERT_EQ(X509StackCount(chain.Get()), 3);
    const char* roles[] = {"owner", "registrar", "root"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Crypto().X509_cmp(X509StackAt(chain.Get(), i), CAcertificate(roles[i]).Get()), 0)
            << roles[i];

    // Without the registrar the issuer is missing; a foreign root does not help.
    EXPECT_EQ(VerifyFailureCode<X509VerifyError<20>>(store.Get(), owner.Get()), 20);
    EXPECT_THROW(BuildVerifiedChain(nullptr, nullptr, nullptr, 7), NoTrustedCertificates);
}

TEST(CertificateVerificationTest, StoresRefuseAHeldCertificateUnlessAskedIfNecessary) {
    AutoX509_STORE store = RootStore();
    AutoX509 root = CAcertificate("root");
    EXPECT_TRUE(X509_STOREContains(store.Get(), root.Get()));
    EXPECT_FALSE(X509_STOREContains(store.Get(), CAcertificate("owner").Get()));
    EXPECT_THROW(AddToX509_STORE(store.Get(), root.Get()), AddToX509_STORE_Failed);
    EXPECT_NO_THROW(AddToX509_STOREIfNecessary(store.Get(), root.Get()));
    EXPECT_NO_THROW(AddToX509_STOREIfNecessary(store.Get(), CAcertificate("registrar").Get()));
    EXPECT_TRUE(X509_STOREContains(store.Get(), CAcertificate("registrar").Get()));
}

TEST(CertificateVerificationTest, DuplicatedStoresHoldTheSameCertificatesIndependently) {
    AutoX509_STORE store = RootStore();
    AutoX509_STORE copy = DuplicateX509_STORE(store.Get());
    ASSERT_NE(copy.Get(), nullptr);
    EXPECT_NE(copy.Get(), store.Get());
    EXPECT_TRUE(X509_STOREContains(copy.Get(), CAcertificate("root").Get()));
    AddToX509_STORE(copy.Get(), CAcertificate("registrar").Get());
    EXPECT_FALSE(X509_STOREContains(store.Get(), CAcertificate("registrar").Get()));
    store = AutoX509_STORE();
    EXPECT_TRUE(X509_STOREContains(copy.Get(), CAcertificate("root").Get()));
}

TEST(CertificateVerificationTest, TimeErrorsAreToleratedExceptForVersionedClientCertificates) {
    struct Case {
        const char* name;
        long from, to;
        std::optional<long> version;
        bool tolerant;
        std::optional<int> failure;
    };
    const Case cases[] = {
        {"valid", -day, day, std::nullopt, false, std::nullopt},
        {"expired, strict store", -2 * day, -day, std::nullopt, false, 10},
        {"expired", -2 * day, -day, std::nullopt, true, std::nullopt},
        {"expired, version 0", -2 * day, -day, 0, true, std::nullopt},
        {"expired, negative version", -2 * day, -day, -5, true, std::nullopt},
        {"expired, version 1", -2 * day, -day, 1, true, 10},
        {"not yet valid, version 3", day, 2 * day, 3, true, std::nullopt},
        {"not yet valid, strict store", day, 2 * day, std::nullopt, false, 9},
    };
    for (const Case& c : cases) {
        AutoX509_STORE store = RootStore();
        if (c.tolerant) SetVerifyCallback(store.Get(), IgnoreTimeErrorsWhenVerifying);
        AutoX509 leaf = RootIssuedLeaf(c.from, c.to, c.version);
        EXPECT_EQ(VerifyFailureCode<X509VerifyGenericError>(store.Get(), leaf.Get()), c.failure)
            << c.name;
        EXPECT_EQ(GetZELClientCertificateVersion(leaf.Get()),
                  c.version && *c.version > 0 ? static_cast<unsigned long>(*c.version) : 0ul)
            << c.name;
    }
    EXPECT_EQ(GetZELClientCertificateVersion(nullptr), 0ul);
}

namespace {

// A CRL of the root's name signed by the root's key.
X509_CRL* NewRootCRL() {
    AutoX509 root = CAcertificate("root");
    X509_CRL* crl = Crypto().X509_CRL_new();
    Crypto().X509_CRL_set_issuer_name(crl, Crypto().X509_get_subject_name(root.Get()));
    Crypto().X509_CRL_set1_lastUpdate(crl, NewASN1UTCTime(-60).Get());
    Crypto().X509_CRL_sign(crl, CAKey("root").Get(), Crypto().EVP_sha256());
    return crl;
}

int ObjectCount(X509_STORE* store) {
    return Crypto().sk_num(Crypto().X509_STORE_get0_objects(store));
}

} // namespace

TEST(CertificateVerificationTest, ACopiedStoreHoldsTheSameObjectsParametersAndCallbacks) {
    AutoX509_STORE source = RootStore();
    AddToX509_STORE(source.Get(), CAcertificate("registrar").Get());
    X509_CRL* crl = NewRootCRL();
    AddToX509_STORE(source.Get(), crl);
    Crypto().X509_CRL_free(crl);
    SetVerifyCallback(source.Get(), IgnoreTimeErrorsWhenVerifying);
    Crypto().X509_STORE_set_check_issued(source.Get(), ZEL_check_issued);
    X509_VERIFY_PARAM* parameters = Crypto().X509_VERIFY_PARAM_new();
    Crypto().X509_VERIFY_PARAM_set_depth(parameters, 4);
    SetVerifyParam(source.Get(), parameters);
    Crypto().X509_VERIFY_PARAM_free(parameters);

    AutoX509_STORE copy = DuplicateX509_STORE(source.Get());
    source = AutoX509_STORE();
    EXPECT_EQ(ObjectCount(copy.Get()), 3);
    EXPECT_TRUE(X509_STOREContains(copy.Get(), CAcertificate("root").Get()));
    EXPECT_TRUE(X509_STOREContains(copy.Get(), CAcertificate("registrar").Get()));
    EXPECT_EQ(Crypto().X509_STORE_get_verify_cb(copy.Get()), &IgnoreTimeErrorsWhenVerifying);
    EXPECT_EQ(Crypto().X509_STORE_get_check_issued(copy.Get()), &ZEL_check_issued);
    EXPECT_EQ(Crypto().X509_VERIFY_PARAM_get_depth(Crypto().X509_STORE_get0_param(copy.Get())), 4);
    // The copy verifies on its own, its objects being its own references.
    AutoX509 owner = CAcertificate("owner");
    EXPECT_EQ(X509StackCount(BuildVerifiedChain(copy.Get(), owner.Get(), nullptr, 7).Get()), 3);
    EXPECT_THROW(DuplicateX509_STORE(nullptr), DuplicateX509_STORE_Failed);
}

TEST(CertificateVerificationTest, StoreObjectsLookUpsAndParametersAreAddedOrRefused) {
    AutoX509_STORE store = NewX509_STORE();
    X509_OBJECT* certificate = Crypto().X509_OBJECT_new();
    Crypto().X509_OBJECT_set1_X509(certificate, CAcertificate("root").Get());
    AddToX509_STORE(store.Get(), certificate);
    EXPECT_TRUE(X509_STOREContains(store.Get(), CAcertificate("root").Get()));
    EXPECT_THROW(AddToX509_STORE(store.Get(), certificate), AddToX509_STORE_Failed);
    Crypto().X509_OBJECT_free(certificate);
    X509_OBJECT* empty = Crypto().X509_OBJECT_new();
    EXPECT_THROW(AddToX509_STORE(store.Get(), empty), AddToX509_STORE_Failed);
    Crypto().X509_OBJECT_free(empty);
    EXPECT_THROW(AddToX509_STORE(store.Get(), static_cast<X509_OBJECT*>(nullptr)),
                 AddToX509_STORE_Failed);
    EXPECT_EQ(ObjectCount(store.Get()), 1);

    EXPECT_NO_THROW(AddLookupToX509Store(store.Get(), Crypto().X509_LOOKUP_file()));
    EXPECT_THROW(AddLookupToX509Store(store.Get(), nullptr), AddLookupToX509StoreFailed);
    EXPECT_THROW(SetVerifyParam(store.Get(), nullptr), SetVerifyParamFailed);
}
