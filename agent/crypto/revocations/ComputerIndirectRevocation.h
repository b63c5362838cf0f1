// IsComputerIndirectlyRevoked: whether an agent's certificate is revoked indirectly by an entry
// whose issuer chains to a given trust store. The HTTPS server asks it before admitting a peer,
// and the HTTPS client from its own certificate check.
//
// ComputersRevokedPolicy believes an indirect revocation only when the list that carries it was
// issued by one of its own supporting certificates, that issuer verifies against the trust store,
// and nothing on the issuer's verified chain is itself revoked.
#pragma once

#include "agent/crypto/revocations/IndirectRevocationPolicy.h"
#include "foundation/io/cryptoseam/CryptoTypes.h"

class ComputersRevokedPolicy : public IndirectRevocationPolicy {
public:
    // The store must outlive the policy.
    explicit ComputersRevokedPolicy(X509_STORE* store) : m_store(store) {}
    // `certificate` is not consulted: the carrier and its issuer decide.
    bool IndirectRevocationIsAuthorized(X509* certificate, X509_CRL* carrier) const override;

private:
    X509_STORE* m_store;
};

bool IsComputerIndirectlyRevoked(X509* certificate, X509_STORE* store);
