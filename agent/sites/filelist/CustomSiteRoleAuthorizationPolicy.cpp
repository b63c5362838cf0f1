// The custom-site role rules.
#include "agent/sites/filelist/CustomSiteRoleAuthorizationPolicy.h"

#include "agent/sites/masthead/SiteCertificates.h"

namespace {

// Decides who holds, grants and revokes the owner and user roles of a custom site. Grants and
// revocations differ just in which parameter fields name the actor and the certificates, so both
// go through RoleGrantOrRevocationIsAuthorized. That method judges by the length of the actor's
// chain first and, for the user role, falls back on asking whether the actor is an owner.
bool IsCustomSiteRole(const ZELRole& role) {
    return role.NID() == ZELCustomSiteOwnerRoleExtension() ||
           role.NID() == ZELCustomSiteUserRoleExtension();
}

} // namespace

bool ChainIdentifiesSiteAdministratorOrMasterOperator(stack_st_X509* chain) {
    const int count = X509StackCount(chain);
    return count == 3 || (count == 4 && IsAdministrator(X509StackAt(chain, 0)));
}

bool CustomSiteRoleAuthorizationPolicy::IdentityHasStanding(stack_st_X509* chain) const {
    return IsCertificateAuthorizedToPublish(mastheadSignatures_, chain);
}

bool CustomSiteRoleAuthorizationPolicy::RoleDerivesFromIdentity(const ZELRole& role,
                                                                stack_st_X509* chain) const {
    return IsCustomSiteRole(role) && ChainIdentifiesSiteAdministratorOrMasterOperator(chain);
}

bool CustomSiteRoleAuthorizationPolicy::RoleGrantOrRevocationIsAuthorized(
    const ZELRole& role, stack_st_X509* actorChain, stack_st_X509* certificates) const {
    // The site comes from the role itself, so the comparisons below test the kind of role, and the
    // owner looked for later is the owner of that same site.
    const UStringRef<UTF8> site = role.Context();
    if (role == CustomSiteOwnerRole(site))
        return ChainIdentifiesSiteAdministratorOrMasterOperator(actorChain);
    if (!(role == CustomSiteUserRole(site))) return false;
    if (ChainIdentifiesSiteAdministratorOrMasterOperator(actorChain)) return true;
    // A user role may also be handled by an owner, which is a role question of its own under the
    // same rules. It does not recurse without end: for the owner role this method answers from the
    // chain alone.
    const CustomSiteRoleAuthorizationPolicy owners(mastheadSignatures_, trusted_);
    return IsRoleAuthorized(CustomSiteOwnerRole(site), owners, actorChain, certificates);
}

bool CustomSiteRoleAuthorizationPolicy::RoleGrantIsAuthorized(
    const RoleAuthorizationParameter& parameter) const {
    return RoleGrantOrRevocationIsAuthorized(parameter.role, parameter.grantorChain,
                                             parameter.certificates);
}

bool CustomSiteRoleAuthorizationPolicy::RoleRevocationIsAuthorized(
    const RoleRevocationParameter& parameter) const {
    return RoleGrantOrRevocationIsAuthorized(parameter.role, parameter.revokerChain,
                                             parameter.supportingCertificates);
}
