// CryptoInspectorContext: hashing, certificate reading and secure random numbers for inspectors.
// The program that hosts an evaluation provides it (OpenSSLCryptoInspectorContext does so with
// the crypto library), and inspectors find it by casting the current evaluation context.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/formats/hashing/HashAlgorithm.h"
#include "foundation/formats/hashing/InspectorCertificateData.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <cstdint>
#include <string>

class CryptoInspectorContext {
public:
    virtual ~CryptoInspectorContext() = default;

    // The digest of the whole file, in lower-case hexadecimal.
    virtual std::string HashFile(const FileLocation& location, HashAlgorithm::Type type) const = 0;
    // The digest of the bytes, in lower-case hexadecimal.
    virtual std::string HashConstData(const ConstData& bytes, HashAlgorithm::Type type) const = 0;
    // The snapshot of the certificate in the file.
    virtual InspectorCertificateData CertificateData(const FileLocation& location) const = 0;
    // A secure random number of 64 bits.
    virtual std::uint64_t InspectorSecureRandom64() const = 0;
    // A secure random number in [0, max].
    virtual std::uint64_t InspectorSecureRandom64(std::uint64_t max) const = 0;
};
