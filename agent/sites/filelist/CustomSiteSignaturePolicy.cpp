// The custom-site signature policy.
#include "agent/sites/filelist/CustomSiteSignaturePolicy.h"

#include "agent/crypto/extensions/SignerAttributes.h"
#include "agent/crypto/stores/CertificateStores.h"
#include "agent/sites/masthead/SiteCertificates.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/cryptoseam/CryptoFailures.h"
#include "foundation/text/errors/ExceptionCopier.h"

namespace {

// The library's certificate purpose of S/MIME signing.
constexpr int customSiteSigningPurpose = 4;

// The site administrator (root, registrar, owner) or a master operator (an administrator-typed
// operator under the owner) holds every custom-site role by identity.
bool ChainIdentifiesSiteAdministratorOrMasterOperator(stack_st_X509* chain) {
    const int count = X509StackCount(chain);
    return count == 3 || (count == 4 && IsAdministrator(X509StackAt(chain, 0)));
}

} // namespace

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
    if (!trusted) throw NoTrustedCertificates();
    return BuildVerifiedChain(trusted, signer.certificate, signer.certificates,
                              customSiteSigningPurpose);
}

void CustomSiteSignaturePolicy::CheckIntent(PKCS7_SIGNER_INFO* signerInfo) const {
    CheckZELIntendedSite(signerInfo, StdToUTF8Ref(siteName_), false);
}

void CustomSiteSignaturePolicy::CheckAuthorization(
    const PKCS7SignaturePolicyParameter& parameter) const {
    RegisterExceptionCopier<CustomSiteCertificateChainIsUnauthorized>();
    const bool knownSignerType =
        signerType_ == CustomSiteOwnerSigner || signerType_ == CustomSiteOwnerOrUserSigner;
    if (knownSignerType && IsCertificateAuthorizedToPublish(mastheadSignatures_, parameter.chain) &&
        ChainIdentifiesSiteAdministratorOrMasterOperator(parameter.chain))
        return;
    throw CustomSiteCertificateChainIsUnauthorized();
}
