// The custom-site role rules. A chain has standing when it may publish for the site's masthead
// (IsCertificateAuthorizedToPublish). The site administrator (a chain of three) and master
// operators (a chain of four whose signer is typed administrator) hold the owner and the user
// role of every custom site and may grant or revoke both; the holder of a site's owner role may
// grant and revoke that site's user role; nobody else may grant or revoke anything.
#pragma once

#include "agent/crypto/envelopes/roles/Roles.h"
#include "agent/crypto/signatures/SignatureSets.h"

// A chain of three, or of four whose first certificate has the administrator role.
bool ChainIdentifiesSiteAdministratorOrMasterOperator(stack_st_X509* chain);

class CustomSiteRoleAuthorizationPolicy : public RoleAuthorizationPolicy {
public:
    // Both are borrowed and must outlive the policy.
    CustomSiteRoleAuthorizationPolicy(const SignatureSet& mastheadSignatures, X509_STORE* trusted)
        : mastheadSignatures_(mastheadSignatures), trusted_(trusted) {}

    X509_STORE* TrustedCertificates() const override { return trusted_; }
    bool IdentityHasStanding(stack_st_X509* chain) const override;
    bool RoleDerivesFromIdentity(const ZELRole& role, stack_st_X509* chain) const override;
    bool RoleGrantIsAuthorized(const RoleAuthorizationParameter& parameter) const override;
    bool RoleRevocationIsAuthorized(const RoleRevocationParameter& parameter) const override;

private:
    // Whether the actor (a grantor or a revoker) may grant or revoke the role.
    bool RoleGrantOrRevocationIsAuthorized(const ZELRole& role, stack_st_X509* actorChain,
                                           stack_st_X509* certificates) const;

    const SignatureSet& mastheadSignatures_;
    X509_STORE* trusted_;
};
