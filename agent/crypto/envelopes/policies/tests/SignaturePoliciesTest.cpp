// The base signature policy: its trusted store, the fixed order of the authorisation steps and
// where each refusal stops them; and the texts of NoAuthorizedSignature under a UTF-8 and the C
// locale.
#include "agent/crypto/envelopes/policies/SignaturePolicies.h"

#include "agent/crypto/CryptoInitialisationState.h"
#include "agent/crypto/crls/tests/CRLTestSupport.h"
#include "agent/crypto/revocations/RevocationStore.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/cryptoseam/CryptoFailures.h"
#include "foundation/text/errors/ExceptionPL.h"
#include "testing/ScopedLocale.h"
#include "testing/SelfAssignment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using StoreTesting::CAcertificate;

// The refusals of the recording policy; their texts are their class names.
class IntentRefused : public DebuggableException {};
class NotAuthorised : public DebuggableException {};

namespace {

// Records the steps it is asked for and refuses where it is told to.
class RecordingPolicy : public PKCS7SignaturePolicy {
public:
    mutable std::vector<std::string> steps;
    mutable int chainLength = 0;
    bool refuseIntent = false;
    bool refuseAuthorization = false;

    using PKCS7SignaturePolicy::TrustedStore;
    AutoX509Stack BaseChain(X509_STORE* trusted, const X509Signer& signer) const {
        return PKCS7SignaturePolicy::BuildCertificateChain(trusted, signer);
    }

protected:
    AutoX509Stack BuildCertificateChain(X509_STORE* trusted,
                                        const X509Signer& signer) const override {
        steps.push_back("chain");
        return PKCS7SignaturePolicy::BuildCertificateChain(trusted, signer);
    }
    void CheckIntent(PKCS7_SIGNER_INFO*) const override {
        steps.push_back("intent");
        if (refuseIntent) throw IntentRefused();
    }
    void CheckAuthorization(const PKCS7SignaturePolicyParameter& parameter) const override {
        steps.push_back("authorization");
        chainLength = X509StackCount(parameter.chain);
        if (refuseAuthorization) throw NotAuthorised();
    }
};

// The owner's certificate with the registrar as the signature's other certificate.
struct OwnerSigner {
    AutoX509 owner = CAcertificate("owner");
    AutoX509Stack certificates = CreateX509Stack();
    OwnerSigner() { PushX509(certificates, CAcertificate("registrar").Get()); }
    X509Signer Signer() const { return {owner.Get(), certificates.Get(), nullptr}; }
};

class SignaturePoliciesTest : public testing::Test {
protected:
    void SetUp() override {
        CryptoInitialisationState::The().MarkInitialized("libZELcrypto");
        X509RevocationStore::The().Clear();
        policy.AddTrustedCertificate(CAcertificate("root").Get());
    }
    void TearDown() override { X509RevocationStore::The().Clear(); }

    RecordingPolicy policy;
    OwnerSigner owner;
};

int StoredObjects(X509_STORE* store) {
    return Crypto().sk_num(Crypto().X509_STORE_get0_objects(store));
}

} // namespace

TEST_F(SignaturePoliciesTest, AnAuthorisedSignerGetsItsChainAfterEveryStepInOrder) {
    AutoX509Stack chain = policy.AuthorizeSigner(owner.Signer());
    EXPECT_EQ(policy.steps, (std::vector<std::string>{"intent", "chain", "authorization"}));
    ASSERT_EQ(X509StackCount(chain.Get()), 3);
    EXPECT_EQ(policy.chainLength, 3);
    const char* roles[] = {"owner", "registrar", "root"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Crypto().X509_cmp(X509StackAt(chain.Get(), i), CAcertificate(roles[i]).Get()), 0)
            << roles[i];
}

TEST_F(SignaturePoliciesTest, EachRefusalStopsTheLaterSteps) {
    policy.refuseIntent = true;
    EXPECT_THROW(policy.AuthorizeSigner(owner.Signer()), IntentRefused);
    EXPECT_EQ(policy.steps, (std::vector<std::string>{"intent"}));

    policy.refuseIntent = false;
    policy.steps.clear();
    OwnerSigner foreign;
    foreign.owner = CAcertificate("foreign-owner");
    EXPECT_THROW(policy.AuthorizeSigner(foreign.Signer()), X509VerifyGenericError);
    EXPECT_EQ(policy.steps, (std::vector<std::string>{"intent", "chain"}));

    policy.steps.clear();
    policy.refuseAuthorization = true;
    EXPECT_THROW(policy.AuthorizeSigner(owner.Signer()), NotAuthorised);
    EXPECT_EQ(policy.steps.back(), "authorization");

    EXPECT_THROW(policy.BaseChain(nullptr, owner.Signer()), NoTrustedCertificates);
    Crypto().ERR_clear_error();
}

TEST_F(SignaturePoliciesTest, ARevokedCertificateOfTheChainIsRefusedBeforeTheAuthorization) {
    AutoX509_CRL crl = CRLTesting::CRLBuilder("registrar").Revoke(4242).Build();
    X509RevocationStore::The().Add(crl.Get(), owner.certificates.Get());
    ASSERT_FALSE(X509RevocationStore::The().IsEmpty());
    EXPECT_THROW(policy.AuthorizeSigner(owner.Signer()), CertificateRevoked);
    EXPECT_EQ(policy.steps, (std::vector<std::string>{"intent", "chain"}));
}

TEST_F(SignaturePoliciesTest, TheTrustedStoreHoldsEachCertificateOnceAndKeepsItsCallback) {
    policy.AddTrustedCertificate(CAcertificate("root").Get());
    EXPECT_EQ(StoredObjects(policy.TrustedStore()), 1);
    policy.IgnoreTimeErrors();
    policy.ClearTrustedCertificates();
    EXPECT_EQ(StoredObjects(policy.TrustedStore()), 0);
    EXPECT_EQ(Crypto().X509_STORE_get_verify_cb(policy.TrustedStore()),
              &IgnoreTimeErrorsWhenVerifying);
    // Nothing trusted any more.
    EXPECT_THROW(policy.AuthorizeSigner(owner.Signer()), X509VerifyGenericError);
    Crypto().ERR_clear_error();
}

TEST_F(SignaturePoliciesTest, ACopiedPolicyHoldsAStoreOfItsOwn) {
    policy.IgnoreTimeErrors();
    RecordingPolicy copy(policy);
    ASSERT_NE(copy.TrustedStore(), policy.TrustedStore());
    EXPECT_EQ(StoredObjects(copy.TrustedStore()), 1);
    EXPECT_EQ(Crypto().X509_STORE_get_verify_cb(copy.TrustedStore()),
              &IgnoreTimeErrorsWhenVerifying);
    policy.ClearTrustedCertificates();
    EXPECT_NO_THROW(copy.AuthorizeSigner(owner.Signer()));
    RecordingPolicy assigned;
    assigned = copy;
    copy.ClearTrustedCertificates();
    EXPECT_EQ(StoredObjects(assigned.TrustedStore()), 1);
    EXPECT_NO_THROW(assigned.AuthorizeSigner(owner.Signer()));
    Testing::AssignToItself(assigned);
    EXPECT_EQ(StoredObjects(assigned.TrustedStore()), 1);
}

TEST(NoAuthorizedSignatureTest, TheTextNamesTheClassAndTheCause) {
    EXPECT_STREQ(NoAuthorizedSignature().what(), "NoAuthorizedSignature");
    EXPECT_STREQ(NoAuthorizedSignature(nullptr).what(), "NoAuthorizedSignature");
    EXPECT_STREQ(NoVerifiedSignature().what(), "NoVerifiedSignature");
    try {
        throw NoVerifiedSignature();
    } catch (const NoAuthorizedSignature& failure) {
        EXPECT_EQ(EncodingCast<std::string>(failure.uwhat()), "NoVerifiedSignature");
        EXPECT_EQ(failure.Cause(), nullptr);
    }
    const NoAuthorizedSignature caused(
        AutoPtr<CaughtException>(new CaughtExceptionOfType<NotAuthorised>(NotAuthorised())));
    EXPECT_STREQ(caused.what(), "NoAuthorizedSignature (NotAuthorised)");
    ASSERT_NE(caused.Cause(), nullptr);
}

TEST(NoAuthorizedSignatureTest, ANonASCIICauseKeepsItsUTF8TextUnderEveryLocale) {
    const std::string cause = "refused for caf\xC3\xA9";
    for (const char* locale : {"C.UTF-8", "C"}) {
        Testing::ScopedLocale scoped(locale);
        ASSERT_TRUE(scoped.Active()) << locale;
        const NoAuthorizedSignature failure(
            AutoPtr<CaughtException>(new CaughtExceptionOfType<ExceptionPL>(
                ExceptionPL(EncodingCast<UStringRef<UTF8>>(cause)))));
        EXPECT_EQ(EncodingCast<std::string>(failure.uwhat()),
                  "NoAuthorizedSignature (" + cause + ")")
            << locale;
        const std::string local = failure.what();
        EXPECT_EQ(local.rfind("NoAuthorizedSignature (", 0), 0u) << locale;
        if (std::string(locale) == "C.UTF-8") {
            EXPECT_EQ(local, "NoAuthorizedSignature (" + cause + ")");
        }
    }
}
