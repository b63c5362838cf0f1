// The fixed texts of the hashing inspector errors.
#include "foundation/formats/hashing/HashAlgorithmErrors.h"

ConstData InvalidHashAlgorithm::Message() const {
    return ConstData("Invalid hash algorithm");
}

ConstData InvalidHashFipsAlgorithm::Message() const {
    return ConstData("Hash algorithm not available in fips mode");
}
