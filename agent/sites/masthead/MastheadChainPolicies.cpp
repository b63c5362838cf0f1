// The three masthead chain policies: chain length, registrar name and owner facts.
#include "agent/sites/masthead/MastheadChainPolicies.h"

#include "agent/crypto/certificates/Certificates.h"
#include "agent/crypto/stores/CertificateStacks.h"
#include "agent/sites/masthead/SiteCertificates.h"
#include "foundation/core/bytes/Ascii.h"
#include "foundation/formats/url/URLInfo.h"

#include <algorithm>
#include <string>

namespace {

bool SameBytes(ConstData a, const std::string& b) {
    return a.Size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

} // namespace

ConstData ConsumerSiteRegistrarName() {
    return ConstData("Site Registration");
}

CertificateChainAuthorizationPolicy&
MastheadChainPolicy::operator()(const MastheadHeaderSet& headers) {
    headers_ = &headers;
    return *this;
}

bool MastheadChainPolicy::IsCertificateChainAuthorized(stack_st_X509* chain) const {
    const int length = chain ? X509StackCount(chain) : 0;
    if (length < shortestChain_ || length > longestChain_) return false;
    X509* registrar = RegistrarCertificate(chain);
    if (!registrar || !SiteRegistrarIsAuthorized(registrar)) return false;
    X509* owner = OwnerCertificate(chain);
    return owner && SiteOwnerIsAuthorized(owner);
}

bool ActionMastheadSignaturePolicy::SiteRegistrarIsAuthorized(X509* registrar) const {
    return MastheadTypeOfRegistrar(registrar) == MastheadType::ActionSite;
}

bool ActionMastheadSignaturePolicy::SiteOwnerIsAuthorized(X509* owner) const {
    if (!headers_) return false;
    const ConstData server = Server(owner);
    if (server.Size() == 0) return false;
    const URLInfo gatherURL{ConstData(std::string_view(headers_->gatherURL))};
    if (!gatherURL.HasAuthority()) return false;
    const UStringRef<UTF8> host = gatherURL.UHost();
    if (host.IsEmpty() ||
        !Ascii::EqualIgnoringCase(ConstData(host.begin(), host.SizeInUnits()), server))
        return false;
    if (FirstOrganization(owner).Size() == 0) return false;
    return SerialNumber(owner) != 0;
}

bool EnterpriseMastheadSignaturePolicy::SiteRegistrarIsAuthorized(X509* registrar) const {
    return MastheadTypeOfRegistrar(registrar) == MastheadType::EnterpriseSite;
}

bool EnterpriseMastheadSignaturePolicy::SiteOwnerIsAuthorized(X509* owner) const {
    if (!headers_) return false;
    const MastheadHeaderSet& h = *headers_;
    if (!SameBytes(SiteName(owner), h.siteName) || !SameBytes(GatherURL(owner), h.gatherURL) ||
        !SameBytes(FirstOrganization(owner), h.organization))
        return false;
    if (h.organization.empty() || h.gatherURL.empty() || h.siteName.empty()) return false;
    return SerialNumber(owner) != 0;
}

bool ConsumerMastheadSignaturePolicy::SiteRegistrarIsAuthorized(X509* registrar) const {
    const ConstData name = FirstCommonName(registrar);
    const ConstData wanted = ConsumerSiteRegistrarName();
    return name.Size() == wanted.Size() && std::equal(name.begin(), name.end(), wanted.begin());
}

bool ConsumerMastheadSignaturePolicy::SiteOwnerIsAuthorized(X509* owner) const {
    if (!headers_) return false;
    const MastheadHeaderSet& h = *headers_;
    return SameBytes(GatherURL(owner), h.gatherURL) && SameBytes(SiteName(owner), h.siteName) &&
           SameBytes(FirstOrganization(owner), h.organization);
}
