// FileListSignaturePolicy: which signers of a site's file list (or action file) are accepted.
// The trust anchors are the root, registrar and owner certificates of the masthead's authorised
// signers; a signer must lead to one of those owners and, on action-type sites, have the standing
// the site requires: the owner itself, the site's operator, or a signer without a type or of the
// type "Administrator".
//
// The masthead's signature set given to SetKeys is borrowed and must outlive the policy's use.
#pragma once

#include "agent/crypto/envelopes/policies/SignaturePolicies.h"
#include "agent/crypto/signatures/SignatureSets.h"
#include "foundation/core/exceptions/DebuggableException.h"

#include <string>

// The policy was used before SetKeys.
class NoMastheadSignatureAvailable : public DebuggableException {};
// A typed signer that is neither the site's operator nor an administrator.
class FileListSignatureAuthorizationDenied : public DebuggableException {};

class FileListSignaturePolicy : public PKCS7SignaturePolicy {
public:
    // `operatorSite` and `operatorSerial` are kept only for an action site. With
    // `checkActionAuthorization`, a signer whose action-authorisation attribute is false is
    // refused; with a non-empty `intendedSite`, one whose intended-site attribute names another
    // site.
    FileListSignaturePolicy(bool actionSite, unsigned long operatorSerial, bool operatorSite,
                            bool checkActionAuthorization, std::string intendedSite);

    // Trusts the root, registrar and owner of each authorised signer of the masthead, ignores
    // certificate time errors, and for an action site whose masthead was signed only through the
    // built-in 1024-bit action-site registrar also trusts the built-in 4096-bit registrar and
    // root.
    void SetKeys(const PKCS7SignatureSet& keys);
    // Forgets the keys and empties the trusted store.
    void ClearKeys();

    // One authorised signer whose registrar is the built-in 1024-bit action-site registrar.
    static bool Has1024ActionSiteMastheadSignatureOnly(const PKCS7SignatureSet& keys);

protected:
    AutoX509Stack BuildCertificateChain(X509_STORE* trusted,
                                        const X509Signer& signer) const override;
    void CheckIntent(PKCS7_SIGNER_INFO* signerInfo) const override;
    void CheckAuthorization(const PKCS7SignaturePolicyParameter& parameter) const override;
    // The masthead's signatures given to SetKeys; null before.
    const PKCS7SignatureSet* Keys() const { return keys_; }

private:
    const PKCS7SignatureSet* keys_ = nullptr;
    bool actionSite_;
    bool operatorSite_;
    unsigned long operatorSerial_;
    bool checkActionAuthorization_;
    std::string intendedSite_;
};
