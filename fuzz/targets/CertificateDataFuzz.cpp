// Fuzz target: arbitrary bytes as a DER certificate, read into the certificate data for
// inspectors; and as the text of a certificate time. A certificate the library reads either
// gives a record whose texts are what the record promises, or fails with a crypto-library
// failure; a time either reads as a valid UTC time or is refused.
#include "foundation/io/cryptoseam/AutoX509.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/formats/hashing/ASN1Time.h"
#include "foundation/formats/hashing/InspectorCertificateData.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

void CheckCertificate(const std::uint8_t* data, std::size_t size) {
    const unsigned char* at = data;
    const AutoX509 certificate(Crypto().d2i_X509(nullptr, &at, static_cast<long>(size)));
    if (!certificate.Get()) return;
    try {
        const InspectorCertificateData record(certificate.Get());
        Require(record.version >= 1);
        Require(record.sha1.size() == 40);
        Require(!record.serialNumber.empty());
        Require(record.serialNumber == "0" ||
                record.serialNumber.find_first_of("123456789abcdef") < record.serialNumber.size());
        Require(record.signatureAlgorithm.size() <= 256 && record.publicKeyAlgorithm.size() <= 256);
        Require(record.hasCommonName || record.commonName.empty());
    } catch (const OpenSSLError&) {
    }
}

void CheckTime(const std::uint8_t* data, std::size_t size) {
    try {
        Require(ReadASN1_TIME(ConstData(data, size)).Valid());
        Require(size == 13 || size == 15);
    } catch (const InvalidASN1_TIME&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CheckCertificate(data, size);
    CheckTime(data, size);
    return 0;
}
