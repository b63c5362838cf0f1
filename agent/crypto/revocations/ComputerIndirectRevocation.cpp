// IsComputerIndirectlyRevoked: no certificate is revoked until the peer-admission policy lands.
#include "agent/crypto/revocations/ComputerIndirectRevocation.h"

bool IsComputerIndirectlyRevoked(X509*, X509_STORE*) {
    return false;
}
