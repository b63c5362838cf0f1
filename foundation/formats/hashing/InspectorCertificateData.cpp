// Copying the fields of a certificate out of the crypto library, one library call per field.
#include "foundation/formats/hashing/InspectorCertificateData.h"

#include "foundation/formats/hashing/HashAlgorithmNames.h"
#include "foundation/formats/hashing/OpenSSLHashValue.h"
#include "foundation/io/cryptoseam/AutoBIO.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/cryptoseam/CryptoDigests.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace {

constexpr unsigned long nameFlags = 0x2031B;
constexpr std::size_t longestAlgorithmName = 256;

std::string Sha1Fingerprint(const CryptoFunctions& crypto, X509* certificate) {
    unsigned char digest[OpenSSLHashValue::capacity];
    unsigned int length = 0;
    if (crypto.X509_digest(certificate, SHA1(), digest, &length) != 1 || length > sizeof digest)
        throw CertificateDataError();
    return OpenSSLHashValue(ConstData(digest, length), nidSHA1).AsHexString();
}

// The library's hexadecimal form of a big number ("-0A1B"), lower-cased, without leading zeros.
std::string LowerHexWithoutLeadingZeros(const char* text) {
    std::string hex(text);
    std::transform(hex.begin(), hex.end(), hex.begin(),
                   [](char c) { return c >= 'A' && c <= 'F' ? static_cast<char>(c + 32) : c; });
    const std::size_t digits = hex.starts_with('-') ? 1 : 0;
    const std::size_t firstSignificant = hex.find_first_not_of('0', digits);
    if (firstSignificant == std::string::npos) return "0";
    return hex.substr(0, digits) + hex.substr(firstSignificant);
}

std::string SerialNumber(const CryptoFunctions& crypto, X509* certificate) {
    const ASN1_INTEGER* serial = crypto.X509_get_serialNumber(certificate);
    if (!serial) throw CertificateDataError();
    auto freeNumber = [&crypto](BIGNUM* number) { crypto.BN_free(number); };
    std::unique_ptr<BIGNUM, decltype(freeNumber)> number(crypto.ASN1_INTEGER_to_BN(serial, nullptr),
                                                         freeNumber);
    if (!number) throw CertificateDataError();
    auto freeText = [&crypto](char* text) { crypto.CRYPTO_free(text, __FILE__, __LINE__); };
    std::unique_ptr<char, decltype(freeText)> hex(crypto.BN_bn2hex(number.get()), freeText);
    if (!hex) throw CertificateDataError();
    return LowerHexWithoutLeadingZeros(hex.get());
}

std::string OneLineName(const CryptoFunctions& crypto, const X509_NAME* name) {
    if (!name) throw CertificateDataError();
    AutoBIO memory = NewBIO(crypto.BIO_s_mem());
    if (crypto.X509_NAME_print_ex(memory.Get(), name, 0, nameFlags) < 0)
        throw CertificateDataError();
    char* text = nullptr;
    const long length = crypto.BIO_ctrl(memory.Get(), cryptoBIOControlInfo, 0, &text);
    if (length < 0 || (length > 0 && !text)) throw CertificateDataError();
    return std::string(text ? text : "", static_cast<std::size_t>(length));
}

std::string SignatureAlgorithm(const CryptoFunctions& crypto, X509* certificate) {
    const char* name = crypto.OBJ_nid2ln(crypto.X509_get_signature_nid(certificate));
    if (!name) throw CertificateDataError();
    return std::string(name).substr(0, longestAlgorithmName);
}

} // namespace

InspectorCertificateData::InspectorCertificateData(X509* certificate) {
    if (!certificate) throw CertificateDataError();
    const CryptoFunctions& crypto = Crypto();
    const long encodedVersion = crypto.X509_get_version(certificate);
    if (encodedVersion < 0 || encodedVersion >= INT32_MAX) throw CertificateDataError();
    version = static_cast<std::int32_t>(encodedVersion + 1);
    sha1 = Sha1Fingerprint(crypto, certificate);
    serialNumber = SerialNumber(crypto, certificate);
    subject = OneLineName(crypto, crypto.X509_get_subject_name(certificate));
    issuer = OneLineName(crypto, crypto.X509_get_issuer_name(certificate));
    signatureAlgorithm = SignatureAlgorithm(crypto, certificate);
}
