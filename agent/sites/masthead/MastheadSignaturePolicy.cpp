// Masthead kinds, registrar names and the masthead signature policy.
#include "agent/sites/masthead/MastheadSignaturePolicy.h"

#include "agent/crypto/certificates/Certificates.h"
#include "agent/crypto/envelopes/hashalgorithms/AllowableHashAlgorithms.h"
#include "agent/sites/masthead/MastheadChainPolicies.h"
#include "agent/sites/masthead/SiteCertificates.h"
#include "foundation/text/errors/ExceptionCopier.h"

#include <algorithm>

namespace {

bool BeginsWithBytes(ConstData text, ConstData prefix) {
    return text.Size() >= prefix.Size() && std::equal(prefix.begin(), prefix.end(), text.begin());
}

} // namespace

ConstData EnterpriseSiteRegistrarName() {
    return ConstData("EnterpriseSite Registrar:");
}

ConstData ActionSiteRegistrarName() {
    return ConstData("ActionSite Registrar:");
}

ConstData TestEnterpriseSiteRegistrarName() {
    return ConstData("Test EnterpriseSite Registrar:");
}

ConstData TestRegistrarName() {
    return ConstData("Test ActionSite Registrar:");
}

MastheadType MastheadTypeOfRegistrar(X509* registrar) {
    const ConstData name = FirstCommonName(registrar);
    if (BeginsWithBytes(name, EnterpriseSiteRegistrarName())) return MastheadType::EnterpriseSite;
    if (BeginsWithBytes(name, ActionSiteRegistrarName())) return MastheadType::ActionSite;
    return MastheadType::None;
}

MastheadType GetMastheadType(const PKCS7SignatureSet& signatures) {
    for (unsigned long i = 0; i < signatures.AuthorizedSignerCount(); ++i) {
        const MastheadType type =
            MastheadTypeOfRegistrar(RegistrarCertificate(signatures.AuthorizedSigner(i)));
        if (type != MastheadType::None) return type;
    }
    return MastheadType::None;
}

void MastheadSignaturePolicy::TrustBuiltIn(const AutoX509& certificate) {
    // An unset built-in certificate is never trusted.
    if (certificate.Get()) AddTrustedCertificate(certificate.Get());
}

SignatureAcceptancePolicy& MastheadSignaturePolicy::operator()(const MastheadHeaderSet& headers,
                                                               MastheadTypeSet types) {
    if (AllowableHashAlgorithms::The().IsSignatureAlgorithm(EncodingCast<UStringRef<UTF8>>("sha1")))
        TrustBuiltIn(TarnelCertificate());
    TrustBuiltIn(Tarnel4096Certificate());
    IgnoreTimeErrors();
    headers_ = &headers;
    types_ = types;
    return *this;
}

void MastheadSignaturePolicy::CheckAuthorization(
    const PKCS7SignaturePolicyParameter& parameter) const {
    RegisterExceptionCopier<UnacceptableMastheadType>();
    if (!headers_) throw UnacceptableMastheadType();
    const MastheadHeaderSet& headers = *headers_;
    if (types_.Holds(MastheadTypeSet::consumer) &&
        ConsumerMastheadSignaturePolicy()(headers).IsCertificateChainAuthorized(parameter.chain))
        return;
    if (types_.Holds(MastheadTypeSet::enterpriseSite) &&
        EnterpriseMastheadSignaturePolicy()(headers).IsCertificateChainAuthorized(parameter.chain))
        return;
    if (types_.Holds(MastheadTypeSet::actionSite) &&
        ActionMastheadSignaturePolicy()(headers).IsCertificateChainAuthorized(parameter.chain))
        return;
    throw UnacceptableMastheadType();
}
