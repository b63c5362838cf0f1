// The custom-site signature policy.
#include "agent/sites/filelist/CustomSiteSignaturePolicy.h"

#include "agent/crypto/extensions/SignerAttributes.h"
#include "agent/crypto/stores/CertificateStores.h"
#include "agent/sites/filelist/CustomSiteRoleAuthorizationPolicy.h"
#include "agent/sites/masthead/SiteCertificates.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/cryptoseam/CryptoFailures.h"
#include "foundation/text/errors/ExceptionCopier.h"

namespace {

// The library's certificate purpose of S/MIME signing.
constexpr int customSiteSigningPurpose = 4;

} // namespace

// Accepts a signature on custom-site content when the signer's role fits the signer type. The
// constructor fills the trusted store from the masthead's signers, skipping certificates a chain
// lacks. BuildCertificateChain must run before CheckAuthorization, because it keeps the
// signature's certificates that the role check searches for grants.
CustomSiteSignaturePolicy::CustomSiteSignaturePolicy(const SignatureSet& mastheadSignatures,
                                                     const UStringRef<UTF8>& siteName,
                                                     CustomSiteSignerType signerType)
    : mastheadSignatures_(mastheadSignatures), siteName_(UTF8ToStd(siteName)),
      signerType_(signerType) {
    for (unsigned long i = 0; i < mastheadSignatures.AuthorizedSignerCount(); ++i) {
        stack_st_X509* chain = mastheadSignatures.AuthorizedSigner(i);
        for (X509* anchor :
             {RootCertificate(chain), RegistrarCertificate(chain), OwnerCertificate(chain)})
            if (anchor) AddTrustedCertificate(anchor);
    }
    IgnoreTimeErrors();
}

AutoX509Stack CustomSiteSignaturePolicy::BuildCertificateChain(X509_STORE* trusted,
                                                               const X509Signer& signer) const {
    // The authorization parameter is read just for its chain, so the full set of certificates is
    // remembered here. The pointer is borrowed and is replaced by the next signature's.
    signatureCertificates_ = signer.certificates;
    if (!trusted) throw NoTrustedCertificates();
    return BuildVerifiedChain(trusted, signer.certificate, signer.certificates,
                              customSiteSigningPurpose);
}

void CustomSiteSignaturePolicy::CheckIntent(PKCS7_SIGNER_INFO* signerInfo) const {
    CheckZELIntendedSite(signerInfo, StdToUTF8Ref(siteName_), false);
}

void CustomSiteSignaturePolicy::CheckAuthorization(
    const PKCS7SignaturePolicyParameter& parameter) const {
    // Registered ahead of the throw at the end, so that the exception type is already known to the
    // copier when it is raised.
    RegisterExceptionCopier<CustomSiteCertificateChainIsUnauthorized>();
    const CustomSiteRoleAuthorizationPolicy roles(mastheadSignatures_, TrustedStore());
    const UStringRef<UTF8> site = StdToUTF8Ref(siteName_);
    const auto holds = [&](const ZELRole& role) {
        return IsRoleAuthorized(role, roles, parameter.chain, signatureCertificates_);
    };
    // An owner-only policy never asks about the user role, so a signer who is merely a user falls
    // through to the throw.
    if (signerType_ == CustomSiteOwnerSigner && holds(CustomSiteOwnerRole(site))) return;
    // The owner role is tried first, and the user role is looked up just when that fails.
    if (signerType_ == CustomSiteOwnerOrUserSigner &&
        (holds(CustomSiteOwnerRole(site)) || holds(CustomSiteUserRole(site))))
        return;
    // Refusal is the default: a signer type that matches neither branch ends here too.
    throw CustomSiteCertificateChainIsUnauthorized();
}
