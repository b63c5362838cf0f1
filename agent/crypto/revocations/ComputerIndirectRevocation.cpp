// The indirect revocation of agents' certificates, judged by a trust store.
#include "agent/crypto/revocations/ComputerIndirectRevocation.h"

#include "agent/crypto/crls/RevocationLists.h"
#include "agent/crypto/extensions/ProductExtensions.h"
#include "agent/crypto/revocations/RevocationStore.h"
#include "agent/crypto/stores/CertificateStacks.h"
#include "agent/crypto/stores/CertificateStores.h"

namespace {

// The library's any-purpose identifier.
constexpr int cAnyPurpose = 7;

} // namespace

bool ComputersRevokedPolicy::IndirectRevocationIsAuthorized(X509*, X509_CRL* carrier) const {
    const AutoX509Stack supporting = GetSupportingCertificates(carrier);
    if (X509StackCount(supporting.Get()) == 0) return false;
    X509* issuer = FindIssuingCertificate(carrier, supporting.Get());
    if (!issuer) return false;
    const AutoX509Stack chain = BuildVerifiedChain(m_store, issuer, supporting.Get(), cAnyPurpose);
    CheckRevocation(chain.Get(), X509RevocationStore::The());
    return true;
}

bool IsComputerIndirectlyRevoked(X509* certificate, X509_STORE* store) {
    const ComputersRevokedPolicy policy(store);
    return X509RevocationStore::The().IsIndirectlyRevoked(certificate, policy);
}
