// InspectorCertificateData: the fields of an X.509 certificate that relevance expressions can
// ask about, copied out of the crypto library's certificate so that the certificate itself need
// not be kept. All texts are UTF-8. It holds the identifying fields: version, SHA-1 fingerprint,
// serial number, subject, issuer and signature algorithm.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/io/cryptoseam/CryptoTypes.h"

#include <cstdint>
#include <string>

// A field of the certificate could not be read or printed.
class CertificateDataError : public DebuggableException {};

struct InspectorCertificateData {
    InspectorCertificateData() = default;
    // Reads the fields of `certificate`. Throws CertificateDataError.
    explicit InspectorCertificateData(X509* certificate);

    // The version as people count it: the encoded field plus 1.
    std::int32_t version = 0;
    // The SHA-1 digest of the certificate, 40 lower-case hexadecimal digits.
    std::string sha1;
    // Lower-case hexadecimal without leading zeros: "0" for zero, "-" first when negative.
    std::string serialNumber;
    // The names on one line (X509_NAME_print_ex with the flags 0x2031B).
    std::string subject;
    std::string issuer;
    // The library's long name of the signature algorithm, at most 256 characters.
    std::string signatureAlgorithm;
};
