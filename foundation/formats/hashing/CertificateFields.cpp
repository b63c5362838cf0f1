// The version and SHA-1 fingerprint of a certificate.
#include "foundation/formats/hashing/CertificateFields.h"

#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/cryptoseam/CryptoDigests.h"
#include "foundation/formats/hashing/HashAlgorithmNames.h"
#include "foundation/formats/hashing/InspectorCertificateData.h"

long GetVersion(X509* certificate) {
    return Crypto().X509_get_version(certificate) + 1;
}

OpenSSLHashValue SHA1Hash(X509* certificate) {
    unsigned char digest[OpenSSLHashValue::capacity];
    unsigned int length = 0;
    if (Crypto().X509_digest(certificate, SHA1(), digest, &length) != 1 || length > sizeof digest)
        throw CertificateDataError();
    return OpenSSLHashValue(ConstData(digest, length), nidSHA1);
}
