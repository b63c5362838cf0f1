// InspectorCertificateData: the fields of an X.509 certificate that relevance expressions can
// ask about, copied out of the crypto library's certificate so that the certificate itself need
// not be kept: version, SHA-1 fingerprint, validity times, serial number, subject, issuer,
// public-key and signature algorithms and the subject's common name. All texts are UTF-8.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/time/Instant.h"
#include "foundation/io/cryptoseam/CryptoTypes.h"
#include "foundation/io/cryptoseam/OpenSSLError.h"

#include <cstdint>
#include <string>

// The serial number or a name of the certificate could not be read or printed.
class CertificateDataError : public OpenSSLError {};

struct InspectorCertificateData {
    InspectorCertificateData() = default;
    // Reads the fields of `certificate`, which is borrowed. Throws CertificateDataError for a
    // null certificate, a version beyond 32 bits, a digest that cannot be made, a serial number
    // or a name that cannot be read or printed, and InvalidASN1_TIME for a validity time that is
    // not one of the whole-second forms ending in Z. An algorithm the library does not know
    // leaves its text empty; a common name that cannot be printed counts as none.
    explicit InspectorCertificateData(X509* certificate);

    // The version as people count it: the encoded field plus 1.
    std::int32_t version = 0;
    // The SHA-1 digest of the certificate, 40 lower-case hexadecimal digits.
    std::string sha1;
    Instant notBefore;
    Instant notAfter;
    // Lower-case hexadecimal without leading zeros: "0" for zero, "-" first when negative.
    std::string serialNumber;
    // The names on one line (X509_NAME_print_ex with the flags 0x2031B).
    std::string subject;
    std::string issuer;
    // The library's long names of the algorithms, at most 256 characters; empty for an algorithm
    // the library does not know.
    std::string publicKeyAlgorithm;
    std::string signatureAlgorithm;
    // The first commonName entry of the subject (ASN1_STRING_print_ex with the flags 0x19), and
    // whether there is one.
    std::string commonName;
    bool hasCommonName = false;
};
