// IsComputerIndirectlyRevoked: whether an agent's certificate is revoked indirectly by an entry
// whose issuer chains to a given trust store. The HTTPS server asks it before admitting a peer,
// and the HTTPS client from its own certificate check.
//
// For now it holds no policy of its own and reports no certificate revoked; the peer-admission
// policy that judges the carriers of indirect revocations will answer here.
#pragma once

#include "foundation/io/cryptoseam/CryptoTypes.h"

bool IsComputerIndirectlyRevoked(X509* certificate, X509_STORE* store);
