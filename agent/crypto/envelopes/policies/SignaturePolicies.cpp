// The base signature policy's trusted store and authorisation sequence.
#include "agent/crypto/envelopes/policies/SignaturePolicies.h"

#include "agent/crypto/revocations/RevocationStore.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/cryptoseam/CryptoFailures.h"

namespace {

// The library's certificate purpose of S/MIME signing.
constexpr int purposeSMIMESign = 4;

} // namespace

PKCS7SignaturePolicy::PKCS7SignaturePolicy() : trusted_(NewX509_STORE()) {}

PKCS7SignaturePolicy::PKCS7SignaturePolicy(const PKCS7SignaturePolicy& other)
    : SignatureAcceptancePolicy(other), trusted_(DuplicateX509_STORE(other.trusted_.Get())) {}

PKCS7SignaturePolicy& PKCS7SignaturePolicy::operator=(const PKCS7SignaturePolicy& other) {
    if (this != &other) trusted_ = DuplicateX509_STORE(other.trusted_.Get());
    return *this;
}

void PKCS7SignaturePolicy::AddTrustedCertificate(X509* certificate) {
    AddToX509_STOREIfNecessary(trusted_.Get(), certificate);
}

void PKCS7SignaturePolicy::ClearTrustedCertificates() {
    X509VerifyCallback* callback = Crypto().X509_STORE_get_verify_cb(trusted_.Get());
    AutoX509_STORE fresh = NewX509_STORE();
    if (callback) SetVerifyCallback(fresh.Get(), callback);
    trusted_ = std::move(fresh);
}

void PKCS7SignaturePolicy::IgnoreTimeErrors() {
    SetVerifyCallback(trusted_.Get(), &IgnoreTimeErrorsWhenVerifying);
}

AutoX509Stack PKCS7SignaturePolicy::AuthorizeSigner(const X509Signer& signer) const {
    CheckIntent(signer.signerInfo);
    AutoX509Stack chain = BuildCertificateChain(trusted_.Get(), signer);
    CheckRevocation(chain.Get(), X509RevocationStore::The());
    CheckAuthorization({signer.certificate, signer.certificates, signer.signerInfo, chain.Get()});
    return chain;
}

AutoX509Stack PKCS7SignaturePolicy::BuildCertificateChain(X509_STORE* trusted,
                                                          const X509Signer& signer) const {
    if (!trusted) throw NoTrustedCertificates();
    AutoX509_STORE_CTX context(trusted, signer.certificate, signer.certificates);
    Crypto().X509_STORE_CTX_set_purpose(context.Get(), purposeSMIMESign);
    VerifyCertificates(context);
    AutoX509Stack chain(Crypto().X509_STORE_CTX_get1_chain(context.Get()));
    if (!chain.Get()) throw CreateX509StackFailed();
    return chain;
}

void PKCS7SignaturePolicy::CheckIntent(PKCS7_SIGNER_INFO*) const {}
