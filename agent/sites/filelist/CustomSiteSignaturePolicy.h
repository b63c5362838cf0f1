// CustomSiteSignaturePolicy: who may sign the content of a custom site. The trusted roots are the
// root, registrar and owner certificates of the masthead's authorised signers, and time errors
// are ignored; a signer is accepted when it holds the site's owner role or, for
// CustomSiteOwnerOrUserSigner, its user role under the custom-site role rules
// (CustomSiteRoleAuthorizationPolicy): by identity, or through a role-granting certificate that
// the signature carries. A signer whose intended-site attribute names another site is refused
// before any chain is built.
#pragma once

#include "agent/crypto/envelopes/policies/SignaturePolicies.h"
#include "agent/crypto/signatures/SignatureSets.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/textview/UStringRef.h"

#include <string>

// The signer's chain holds no custom-site role for the site.
class CustomSiteCertificateChainIsUnauthorized : public DebuggableException {};

enum CustomSiteSignerType : unsigned {
    // The owner role only.
    CustomSiteOwnerSigner = 0,
    // The owner role or the user role.
    CustomSiteOwnerOrUserSigner = 1,
};

class CustomSiteSignaturePolicy : public PKCS7SignaturePolicy {
public:
    // The masthead's signature set is borrowed and must outlive the policy's use.
    CustomSiteSignaturePolicy(const SignatureSet& mastheadSignatures,
                              const UStringRef<UTF8>& siteName, CustomSiteSignerType signerType);

protected:
    AutoX509Stack BuildCertificateChain(X509_STORE* trusted,
                                        const X509Signer& signer) const override;
    void CheckIntent(PKCS7_SIGNER_INFO* signerInfo) const override;
    void CheckAuthorization(const PKCS7SignaturePolicyParameter& parameter) const override;

private:
    const SignatureSet& mastheadSignatures_;
    std::string siteName_;
    CustomSiteSignerType signerType_;
    // The certificates of the signature being authorised, from its chain building to its
    // authorisation (borrowed).
    mutable stack_st_X509* signatureCertificates_ = nullptr;
};
