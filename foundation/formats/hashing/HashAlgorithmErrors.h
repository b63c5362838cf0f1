// The inspector errors of hashing through the crypto inspector context.
#pragma once

#include "foundation/formats/hashing/InspectorDefinedError.h"

// "Invalid hash algorithm": a HashAlgorithm::Type outside 0 to 5.
class InvalidHashAlgorithm : public InspectorDefinedError {
public:
    ConstData Message() const override;
};

// "Hash algorithm not available in fips mode": hashing with MD5 failed while the crypto library
// runs in FIPS mode.
class InvalidHashFipsAlgorithm : public InspectorDefinedError {
public:
    ConstData Message() const override;
};
