// The chain policies of masthead signatures: whether one built and verified certificate chain
// has the shape of a site-owner chain for a kind of masthead registration. The owner's
// certificate (third from the end) must be issued by a registrar of the right kind (second from
// the end) under the trusted root, and must match the header fields of the masthead being
// checked. A policy object is made, bound to the masthead's header set and asked in one
// expression:
//   ActionMastheadSignaturePolicy()(headers).IsCertificateChainAuthorized(chain)
// The header set is borrowed and must outlive the check. Rejections are answered with false;
// errors of the readers used (a malformed gather URL, an unreadable serial number) propagate.
#pragma once

#include "agent/crypto/stores/CertificateStacks.h"
#include "agent/masthead/MastheadHeaderSet.h"
#include "agent/sites/masthead/MastheadTypes.h"
#include "foundation/core/bytes/ConstData.h"

// The exact common name of the registrar of plain site registrations, "Site Registration".
ConstData ConsumerSiteRegistrarName();

class CertificateChainAuthorizationPolicy {
public:
    virtual ~CertificateChainAuthorizationPolicy() = default;
    virtual bool IsCertificateChainAuthorized(stack_st_X509* chain) const = 0;
};

// What the three policies share: the bound header set, the chain length rule and the order of
// the checks (length, registrar, owner).
class MastheadChainPolicy : public CertificateChainAuthorizationPolicy {
public:
    // Binds the header set and returns this policy.
    CertificateChainAuthorizationPolicy& operator()(const MastheadHeaderSet& headers);

    bool IsCertificateChainAuthorized(stack_st_X509* chain) const override;
    virtual bool SiteRegistrarIsAuthorized(X509* registrar) const = 0;
    // False while no header set is bound.
    virtual bool SiteOwnerIsAuthorized(X509* owner) const = 0;

protected:
    MastheadChainPolicy(int shortestChain, int longestChain)
        : shortestChain_(shortestChain), longestChain_(longestChain) {}

    const MastheadHeaderSet* headers_ = nullptr;

private:
    int shortestChain_;
    int longestChain_;
};

// Action sites: a chain of 3; the registrar's common name begins with "ActionSite Registrar:";
// the owner names the gather URL's host as its "Server:" (letter case ignored), has an
// organisation and a serial number other than 0.
class ActionMastheadSignaturePolicy : public MastheadChainPolicy {
public:
    ActionMastheadSignaturePolicy() : MastheadChainPolicy(3, 3) {}
    bool SiteRegistrarIsAuthorized(X509* registrar) const override;
    bool SiteOwnerIsAuthorized(X509* owner) const override;
};

// Enterprise sites: a chain of 3; the registrar's common name begins with
// "EnterpriseSite Registrar:"; the owner's site name, gather URL and organisation equal the
// masthead's, which are all non-empty, and its serial number is not 0.
class EnterpriseMastheadSignaturePolicy : public MastheadChainPolicy {
public:
    EnterpriseMastheadSignaturePolicy() : MastheadChainPolicy(3, 3) {}
    bool SiteRegistrarIsAuthorized(X509* registrar) const override;
    bool SiteOwnerIsAuthorized(X509* owner) const override;
};

// Plain site registrations: a chain of 3 or 4 (one certificate below the owner's); the
// registrar's common name is exactly "Site Registration"; the owner's gather URL, site name and
// organisation equal the masthead's (empty ones included).
class ConsumerMastheadSignaturePolicy : public MastheadChainPolicy {
public:
    ConsumerMastheadSignaturePolicy() : MastheadChainPolicy(3, 4) {}
    bool SiteRegistrarIsAuthorized(X509* registrar) const override;
    bool SiteOwnerIsAuthorized(X509* owner) const override;
};
