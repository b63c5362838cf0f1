// Roles bound to a context (a custom site's name) and the generic rules of who holds one.
//
// A role is held by identity (the policy says which chains hold which roles) or through a
// role-granting certificate: a certificate for the holder's own subject carrying the role's
// extension, issued by a grantor whose chain has standing and whom the policy entitles to grant
// the role. A grant is withdrawn by an indirect revocation list whose revoker the policy entitles
// to revoke the role. The decisions answer false for every condition not met and throw only what
// building or checking a chain throws.
//
// The role extension: not critical, its value the DER of an OCTET STRING of the context's UTF-8
// bytes. The two custom-site role extension types are registered with the crypto library once per
// process; the agent registers them at start-up (RegisterRoleExtensions), since the library's
// registration is not synchronised with its readers of extensions.
#pragma once

#include "agent/crypto/certificates/Certificates.h"
#include "agent/crypto/stores/CertificateStacks.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/io/cryptoseam/CryptoTypes.h"
#include "foundation/text/strings/CopiedUString.h"

class ZELRole {
public:
    ZELRole(int nid, const UStringRef<UTF8>& context) : nid_(nid), context_(context) {}

    // The NID of the extension that grants the role.
    int NID() const { return nid_; }
    UStringRef<UTF8> Context() const { return context_.Ref(); }

    // Same extension and the same context, byte for byte.
    friend bool operator==(const ZELRole& a, const ZELRole& b);

private:
    int nid_;
    CopiedUString<UTF8> context_;
};

// The extension NIDs, their types registered with the library at the first call.
int ZELCustomSiteOwnerRoleExtension();
int ZELCustomSiteUserRoleExtension();
// Registers both extension types now.
void RegisterRoleExtensions();

ZELRole CustomSiteOwnerRole(const UStringRef<UTF8>& siteName);
ZELRole CustomSiteUserRole(const UStringRef<UTF8>& siteName);

AutoX509Extension MakeRoleExtension(const ZELRole& role);
void AddRoleExtension(X509* certificate, const ZELRole& role);
// Whether the certificate carries an extension granting the role: an occurrence of the role's
// extension whose value is exactly the context (the walk stops at the first occurrence that does
// not decode). A null certificate grants nothing.
bool GrantsRole(X509* certificate, const ZELRole& role);

// What a policy is asked about a grant.
struct RoleAuthorizationParameter {
    const ZELRole& role;
    // The chain of the signer who claims the role.
    stack_st_X509* subjectChain;
    X509* roleCertificate;
    // The verified chain of the role certificate's issuer.
    stack_st_X509* grantorChain;
    // The signature's certificates.
    stack_st_X509* certificates;
};

// What a policy is asked about a revocation.
struct RoleRevocationParameter {
    const ZELRole& role;
    stack_st_X509* subjectChain;
    stack_st_X509* certificates;
    X509* revokedCertificate;
    X509_CRL* list;
    // The verified chain of the list's issuer.
    stack_st_X509* revokerChain;
    stack_st_X509* supportingCertificates;
};

// The rules of one kind of role.
class RoleAuthorizationPolicy {
public:
    virtual ~RoleAuthorizationPolicy() = default;

    // The store grantor and revoker chains are built against (not owned by the caller).
    virtual X509_STORE* TrustedCertificates() const = 0;
    // Whether the identity of a verified chain counts at all.
    virtual bool IdentityHasStanding(stack_st_X509* chain) const = 0;
    virtual bool RoleDerivesFromIdentity(const ZELRole& role, stack_st_X509* chain) const = 0;
    virtual bool RoleGrantIsAuthorized(const RoleAuthorizationParameter& parameter) const = 0;
    virtual bool RoleRevocationIsAuthorized(const RoleRevocationParameter& parameter) const = 0;
};

// Whether the signer of `subjectChain` holds the role, by identity or by a role certificate
// among `certificates`.
bool IsRoleAuthorized(const ZELRole& role, const RoleAuthorizationPolicy& policy,
                      stack_st_X509* subjectChain, stack_st_X509* certificates);
// Whether `roleCertificate` validly grants the role to the signer of `subjectChain`.
bool IsRoleAuthorizedByCertificate(const ZELRole& role, const RoleAuthorizationPolicy& policy,
                                   stack_st_X509* subjectChain, stack_st_X509* certificates,
                                   X509* roleCertificate);
// Whether `issuer` issued and signed `certificate` (a missing certificate-signing key usage of
// the issuer is no obstacle).
bool IsAuthorizationGrantor(X509* certificate, X509* issuer);
// The first certificate of the stack that is a grantor of `certificate`; borrowed; null when
// none.
X509* FindAuthorizationGrantor(X509* certificate, stack_st_X509* certificates);
// The verified chain of the grantor of `certificate`: null without a grantor or when the grantor
// revoked the certificate. Throws when the grantor's chain does not verify or is revoked.
AutoX509Stack BuildAuthorizationGrantorChain(X509* certificate, stack_st_X509* certificates,
                                             X509_STORE* trusted);
// Whether an indirect revocation list of the process's revocation store withdraws the grant,
// by a revoker the policy entitles.
bool IsRoleGrantingCertificateIndirectlyRevoked(const ZELRole& role,
                                                const RoleAuthorizationPolicy& policy,
                                                stack_st_X509* subjectChain, X509* roleCertificate,
                                                stack_st_X509* certificates);
