// Copying the fields of a certificate out of the crypto library, one field at a time, in the
// order the record lists them.
#include "foundation/formats/hashing/InspectorCertificateData.h"

#include "foundation/formats/hashing/ASN1Time.h"
#include "foundation/formats/hashing/CertificateFields.h"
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
constexpr unsigned long commonNameFlags = 0x19;
constexpr int nidUndefined = 0;
constexpr int nidCommonName = 13;
constexpr std::size_t longestAlgorithmName = 256;

std::int32_t Version(X509* certificate) {
    const long version = GetVersion(certificate);
    if (version < 1 || version > INT32_MAX) throw CertificateDataError();
    return static_cast<std::int32_t>(version);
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

// What has been printed into the memory BIO.
std::string PrintedText(const CryptoFunctions& crypto, const AutoBIO& memory) {
    char* text = nullptr;
    const long length = crypto.BIO_ctrl(memory.Get(), cryptoBIOControlInfo, 0, &text);
    if (length < 0 || (length > 0 && !text)) throw CertificateDataError();
    return std::string(text ? text : "", static_cast<std::size_t>(length));
}

std::string OneLineName(const CryptoFunctions& crypto, const X509_NAME* name) {
    if (!name) throw CertificateDataError();
    AutoBIO memory = NewBIO(crypto.BIO_s_mem());
    if (crypto.X509_NAME_print_ex(memory.Get(), name, 0, nameFlags) < 0)
        throw CertificateDataError();
    return PrintedText(crypto, memory);
}

// The long name of a known algorithm; CertificateDataError for one the library does not know.
std::string AlgorithmName(const CryptoFunctions& crypto, int nid) {
    if (nid == nidUndefined) throw CertificateDataError();
    const char* name = crypto.OBJ_nid2ln(nid);
    if (!name) throw CertificateDataError();
    return std::string(name).substr(0, longestAlgorithmName);
}

int PublicKeyAlgorithmNID(const CryptoFunctions& crypto, X509* certificate) {
    const X509_PUBKEY* key = crypto.X509_get_X509_PUBKEY(certificate);
    ASN1_OBJECT* algorithm = nullptr;
    if (!key || crypto.X509_PUBKEY_get0_param(&algorithm, nullptr, nullptr, nullptr, key) != 1 ||
        !algorithm)
        throw CertificateDataError();
    return crypto.OBJ_obj2nid(algorithm);
}

// An algorithm's name, or empty when it cannot be named: an unknown algorithm does not make the
// whole record fail.
template <class Read>
std::string NameOrEmpty(Read read) {
    try {
        return read();
    } catch (const CertificateDataError&) {
        return std::string();
    }
}

// The first commonName entry of the subject, printed; false when there is none or it cannot be
// printed.
bool CommonName(const CryptoFunctions& crypto, const X509_NAME* subject, std::string& text) {
    if (!subject) return false;
    const int index = crypto.X509_NAME_get_index_by_NID(subject, nidCommonName, -1);
    if (index < 0) return false;
    const X509_NAME_ENTRY* entry = crypto.X509_NAME_get_entry(subject, index);
    const ASN1_STRING* value = entry ? crypto.X509_NAME_ENTRY_get_data(entry) : nullptr;
    if (!value) return false;
    AutoBIO memory = NewBIO(crypto.BIO_s_mem());
    if (crypto.ASN1_STRING_print_ex(memory.Get(), value, commonNameFlags) < 0) return false;
    text = PrintedText(crypto, memory);
    return true;
}

} // namespace

InspectorCertificateData::InspectorCertificateData(X509* certificate) {
    if (!certificate) throw CertificateDataError();
    const CryptoFunctions& crypto = Crypto();
    version = Version(certificate);
    sha1 = SHA1Hash(certificate).AsHexString();
    notBefore = Instant(ReadASN1_TIME(crypto.X509_get0_notBefore(certificate)));
    notAfter = Instant(ReadASN1_TIME(crypto.X509_get0_notAfter(certificate)));
    serialNumber = SerialNumber(crypto, certificate);
    const X509_NAME* subjectName = crypto.X509_get_subject_name(certificate);
    subject = OneLineName(crypto, subjectName);
    issuer = OneLineName(crypto, crypto.X509_get_issuer_name(certificate));
    signatureAlgorithm = NameOrEmpty(
        [&] { return AlgorithmName(crypto, crypto.X509_get_signature_nid(certificate)); });
    publicKeyAlgorithm = NameOrEmpty(
        [&] { return AlgorithmName(crypto, PublicKeyAlgorithmNID(crypto, certificate)); });
    hasCommonName = CommonName(crypto, subjectName, commonName);
}
