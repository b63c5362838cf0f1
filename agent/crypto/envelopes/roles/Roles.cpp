// Role extensions and the generic decision of who holds a role.
#include "agent/crypto/envelopes/roles/Roles.h"

#include "agent/crypto/asn1/ASN1Values.h"
#include "agent/crypto/certificates/ExtensionMethod.h"
#include "agent/crypto/crls/RevocationLists.h"
#include "agent/crypto/extensions/ProductExtensions.h"
#include "agent/crypto/identifiers/ObjectIdentifiers.h"
#include "agent/crypto/keys/Keys.h"
#include "agent/crypto/revocations/RevocationStore.h"
#include "agent/crypto/stores/CertificateStores.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"

#include <algorithm>
#include <mutex>

namespace {

// The library's verification code of an issuer without the certificate-signing key usage, and
// its purpose "any".
constexpr int keyUsageNoCertSign = 32;
constexpr int anyPurpose = 7;

void* NewOctetString() {
    return Crypto().ASN1_OCTET_STRING_new();
}
void FreeOctetString(void* value) {
    Crypto().ASN1_OCTET_STRING_free(static_cast<ASN1_OCTET_STRING*>(value));
}
void* DecodeOctetString(void* value, const unsigned char** in, long length) {
    return Crypto().d2i_ASN1_OCTET_STRING(reinterpret_cast<ASN1_OCTET_STRING**>(value), in, length);
}
int EncodeOctetString(const void* value, unsigned char** out) {
    return Crypto().i2d_ASN1_OCTET_STRING(static_cast<const ASN1_OCTET_STRING*>(value), out);
}

v3_ext_method ownerRoleMethod = {0,
                                 0,
                                 nullptr,
                                 NewOctetString,
                                 FreeOctetString,
                                 DecodeOctetString,
                                 EncodeOctetString,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr};
v3_ext_method userRoleMethod = {0,
                                0,
                                nullptr,
                                NewOctetString,
                                FreeOctetString,
                                DecodeOctetString,
                                EncodeOctetString,
                                nullptr,
                                nullptr,
                                nullptr,
                                nullptr,
                                nullptr,
                                nullptr,
                                nullptr};

int RegisteredRole(v3_ext_method& method, std::once_flag& registered, int (*nid)()) {
    std::call_once(registered, [&] {
        method.ext_nid = nid();
        RegisterX509ExtensionType(&method);
    });
    return method.ext_nid;
}

bool HasUnhandledCriticalExtension(X509* certificate) {
    CacheExtensions(certificate);
    const CryptoFunctions& crypto = Crypto();
    const int count = crypto.X509_get_ext_count(certificate);
    for (int i = 0; i < count; ++i) {
        X509_EXTENSION* extension = crypto.X509_get_ext(certificate, i);
        if (extension && crypto.X509_EXTENSION_get_critical(extension) &&
            !crypto.X509_supported_extension(extension))
            return true;
    }
    return false;
}

// Asks the policy about an indirect revocation of a grant on the revocation store's behalf.
class RolePolicyForwarder : public IndirectRevocationPolicy {
public:
    RolePolicyForwarder(const RoleAuthorizationPolicy& policy, const ZELRole& role,
                        stack_st_X509* subjectChain, stack_st_X509* certificates)
        : policy_(policy), role_(role), subjectChain_(subjectChain), certificates_(certificates) {}

    bool IndirectRevocationIsAuthorized(X509* revoked, X509_CRL* list) const override {
        AutoX509Stack supporting = GetSupportingCertificates(list);
        if (X509StackCount(supporting.Get()) == 0) return false;
        X509* issuer = FindIssuingCertificate(list, supporting.Get());
        if (!issuer) return false;
        AutoX509Stack revokerChain =
            BuildVerifiedChain(policy_.TrustedCertificates(), issuer, supporting.Get(), anyPurpose);
        CheckRevocation(revokerChain.Get(), X509RevocationStore::The());
        if (!policy_.IdentityHasStanding(revokerChain.Get())) return false;
        return policy_.RoleRevocationIsAuthorized({role_, subjectChain_, certificates_, revoked,
                                                   list, revokerChain.Get(), supporting.Get()});
    }

private:
    const RoleAuthorizationPolicy& policy_;
    const ZELRole& role_;
    stack_st_X509* subjectChain_;
    stack_st_X509* certificates_;
};

} // namespace

bool operator==(const ZELRole& a, const ZELRole& b) {
    const UStringRef<UTF8> x = a.Context(), y = b.Context();
    return a.nid_ == b.nid_ && std::equal(x.begin(), x.end(), y.begin(), y.end());
}

int ZELCustomSiteOwnerRoleExtension() {
    static std::once_flag registered;
    return RegisteredRole(ownerRoleMethod, registered, ZELRoleCustomSiteOwnerNID);
}

int ZELCustomSiteUserRoleExtension() {
    static std::once_flag registered;
    return RegisteredRole(userRoleMethod, registered, ZELRoleCustomSiteUserNID);
}

void RegisterRoleExtensions() {
    ZELCustomSiteOwnerRoleExtension();
    ZELCustomSiteUserRoleExtension();
}

ZELRole CustomSiteOwnerRole(const UStringRef<UTF8>& siteName) {
    return ZELRole(ZELCustomSiteOwnerRoleExtension(), siteName);
}

ZELRole CustomSiteUserRole(const UStringRef<UTF8>& siteName) {
    return ZELRole(ZELCustomSiteUserRoleExtension(), siteName);
}

AutoX509Extension MakeRoleExtension(const ZELRole& role) {
    const UStringRef<UTF8> context = role.Context();
    AutoASN1OctetString value = NewASN1OctetString(ConstData(context.begin(), context.end()));
    return MakeX509Extension(role.NID(), false, value.Get());
}

void AddRoleExtension(X509* certificate, const ZELRole& role) {
    AddExtension(certificate, MakeRoleExtension(role).Get());
}

bool GrantsRole(X509* certificate, const ZELRole& role) {
    if (!certificate) return false;
    const UStringRef<UTF8> context = role.Context();
    const ConstData wanted(context.begin(), context.end());
    int position = -1;
    while (true) {
        AutoASN1OctetString value(static_cast<ASN1_OCTET_STRING*>(
            Crypto().X509_get_ext_d2i(certificate, role.NID(), nullptr, &position)));
        if (!value.Get()) return false;
        if (AsConstData(value.Get()) == wanted) return true;
    }
}

bool IsRoleAuthorized(const ZELRole& role, const RoleAuthorizationPolicy& policy,
                      stack_st_X509* subjectChain, stack_st_X509* certificates) {
    if (!policy.IdentityHasStanding(subjectChain)) return false;
    if (policy.RoleDerivesFromIdentity(role, subjectChain)) return true;
    for (int i = 0; i < X509StackCount(certificates); ++i)
        if (IsRoleAuthorizedByCertificate(role, policy, subjectChain, certificates,
                                          X509StackAt(certificates, i)))
            return true;
    return false;
}

bool IsRoleAuthorizedByCertificate(const ZELRole& role, const RoleAuthorizationPolicy& policy,
                                   stack_st_X509* subjectChain, stack_st_X509* certificates,
                                   X509* roleCertificate) {
    if (X509StackCount(subjectChain) == 0 || !roleCertificate) return false;
    X509* signer = X509StackAt(subjectChain, 0);
    if (Crypto().X509_NAME_cmp(Crypto().X509_get_subject_name(roleCertificate),
                               Crypto().X509_get_subject_name(signer)) != 0)
        return false;
    if (!GrantsRole(roleCertificate, role)) return false;
    if (HasUnhandledCriticalExtension(roleCertificate)) return false;
    AutoX509Stack grantorChain =
        BuildAuthorizationGrantorChain(roleCertificate, certificates, policy.TrustedCertificates());
    if (!grantorChain.Get()) return false;
    if (!policy.IdentityHasStanding(grantorChain.Get())) return false;
    if (IsRoleGrantingCertificateIndirectlyRevoked(role, policy, subjectChain, roleCertificate,
                                                   certificates))
        return false;
    return policy.RoleGrantIsAuthorized(
        {role, subjectChain, roleCertificate, grantorChain.Get(), certificates});
}

bool IsAuthorizationGrantor(X509* certificate, X509* issuer) {
    if (!certificate || !issuer) return false;
    const int issued = Crypto().X509_check_issued(issuer, certificate);
    if (issued != 0 && issued != keyUsageNoCertSign) return false;
    AutoEVP_PKEY key = GetPublicKey(issuer);
    const bool signedBy = key.Get() && IsSignedBy(certificate, key.Get());
    // A failed check only means another issuer; its reasons are not kept.
    if (!signedBy) Crypto().ERR_clear_error();
    return signedBy;
}

X509* FindAuthorizationGrantor(X509* certificate, stack_st_X509* certificates) {
    for (int i = 0; i < X509StackCount(certificates); ++i) {
        X509* candidate = X509StackAt(certificates, i);
        if (IsAuthorizationGrantor(certificate, candidate)) return candidate;
    }
    return nullptr;
}

AutoX509Stack BuildAuthorizationGrantorChain(X509* certificate, stack_st_X509* certificates,
                                             X509_STORE* trusted) {
    X509* grantor = FindAuthorizationGrantor(certificate, certificates);
    if (!grantor) return AutoX509Stack();
    if (X509RevocationStore::The().IsRevoked(certificate, grantor)) return AutoX509Stack();
    AutoX509Stack chain = BuildVerifiedChain(trusted, grantor, certificates, anyPurpose);
    CheckRevocation(chain.Get(), X509RevocationStore::The());
    return chain;
}

bool IsRoleGrantingCertificateIndirectlyRevoked(const ZELRole& role,
                                                const RoleAuthorizationPolicy& policy,
                                                stack_st_X509* subjectChain, X509* roleCertificate,
                                                stack_st_X509* certificates) {
    const RolePolicyForwarder forwarder(policy, role, subjectChain, certificates);
    return X509RevocationStore::The().IsIndirectlyRevoked(roleCertificate, forwarder);
}
