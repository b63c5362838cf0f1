// The failures of hash values and the algorithm table.
#pragma once

#include "foundation/text/errors/ExceptionPL.h"

#include <cstdint>

// "Bad OpenSSLHashValue algorithm NID ({n})": a value was given an algorithm outside the table.
class OpenSSLBadHashValueAlgorithm : public ExceptionPL {
public:
    explicit OpenSSLBadHashValueAlgorithm(std::int32_t nid);
};

// "No algorithm specified in OpenSSLHashValue.": the algorithm of a value without one was asked.
class OpenSSLNoAlgorithm : public ExceptionPL {
public:
    OpenSSLNoAlgorithm();
};

// "Invalid hash algorithm name ({name})": a list of algorithm names was asked to hold a name that
// is not in the table.
class InvalidHashAlgorithmName : public ExceptionPL {
public:
    explicit InvalidHashAlgorithmName(const UStringRef<UTF8>& name);
};

// "Invalid hash algorithm NID ({nid})": the name of a NID outside the table was asked.
class InvalidHashAlgorithmNID : public ExceptionPL {
public:
    explicit InvalidHashAlgorithmNID(std::int32_t nid);
};
