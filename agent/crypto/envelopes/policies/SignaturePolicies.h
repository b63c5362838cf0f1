// Signature policies: a signed object is accepted when a policy authorises one of its verified
// signers. PKCS7SignaturePolicy keeps a trusted store and runs the same sequence for every signer
// (intent, chain, revocation, authorisation); concrete policies decide in CheckAuthorization and
// may change the chain building and the intent check. NoAuthorizedSignature is what a signature
// set throws when no signer was authorised, with the last signer's failure as its cause
// (SignatureFailures.h).
#pragma once

#include "agent/crypto/pkcs7/PKCS7Objects.h"
#include "agent/crypto/stores/CertificateStores.h"
#include "foundation/formats/mime/SignatureFailures.h"

// The common base of every signature policy.
class SignatureAcceptancePolicy {
public:
    virtual ~SignatureAcceptancePolicy() = default;
};

// What CheckAuthorization is given: the signer's certificate, the signature's certificates, the
// signer info, and the verified chain (leaf first, trust anchor last).
struct PKCS7SignaturePolicyParameter {
    X509* certificate = nullptr;
    stack_st_X509* certificates = nullptr;
    PKCS7_SIGNER_INFO* signerInfo = nullptr;
    stack_st_X509* chain = nullptr;
};

class PKCS7SignaturePolicy : public virtual SignatureAcceptancePolicy {
public:
    // An empty trusted store.
    PKCS7SignaturePolicy();
    // A copy holds a duplicate of the trusted store of its own (same certificates, revocation
    // lists, flags and callbacks).
    PKCS7SignaturePolicy(const PKCS7SignaturePolicy& other);
    PKCS7SignaturePolicy& operator=(const PKCS7SignaturePolicy& other);
    ~PKCS7SignaturePolicy() override = default;

    // Trusts the certificate unless the store holds it already.
    void AddTrustedCertificate(X509* certificate);
    // A new, empty store that keeps the old store's verify callback.
    void ClearTrustedCertificates();
    // Certificates not yet valid or expired are accepted (except versioned client certificates).
    void IgnoreTimeErrors();

    // The signer's verified chain, after CheckIntent, BuildCertificateChain, the revocation check
    // of the chain against the process's revocation store, and CheckAuthorization, in this
    // order; any of them throws to refuse the signer.
    AutoX509Stack AuthorizeSigner(const X509Signer& signer) const;

protected:
    X509_STORE* TrustedStore() const { return trusted_.Get(); }

    // Verifies the signer's certificate against the store, with the signature's certificates as
    // untrusted ones, for S/MIME signing; the verified chain. NoTrustedCertificates without a
    // store, the verification error of the context when the chain does not verify.
    virtual AutoX509Stack BuildCertificateChain(X509_STORE* trusted,
                                                const X509Signer& signer) const;
    // optional: the base lets a signer sign for any use; a policy whose signers' certificates may
    // forbid the use (the site file lists') checks it.
    virtual void CheckIntent(PKCS7_SIGNER_INFO* signerInfo) const;
    // Throws when the signer may not sign.
    virtual void CheckAuthorization(const PKCS7SignaturePolicyParameter& parameter) const = 0;

private:
    AutoX509_STORE trusted_;
};
