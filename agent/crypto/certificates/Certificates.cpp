// Certificates through the crypto library: each step tested and its failure thrown as its class.
#include "agent/crypto/certificates/Certificates.h"

#include "agent/crypto/CryptoInitialisationState.h"
#include "agent/crypto/asn1/ASN1Values.h"
#include "foundation/formats/hashing/ASN1Time.h"
#include "foundation/io/cryptoseam/AutoBIO.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/cryptoseam/CryptoFailures.h"
#include "foundation/io/cryptoseam/ExpandableBuffer.h"
#include "foundation/io/net/IPAddressText.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

constexpr int nidCommonName = 13;
constexpr int nidOrganizationName = 17;
constexpr int nidKeyUsage = 83;
constexpr int nidSubjectAltName = 85;
constexpr int nidAuthorityKeyIdentifier = 90;
constexpr int generalNameDNS = 2;
constexpr int generalNameIPAddress = 7;
constexpr int stringTypePrintable = 19;
constexpr int multiByteASCII = 0x1001;
constexpr unsigned long printNoPublicKey = 128;
constexpr int paddingOAEP = 4;
// OAEP with SHA-1 takes 41 bytes of each piece and needs one more.
constexpr int oaepOverhead = 42;

template <class T>
void Release(void (*CryptoFunctions::*release)(T*), T* value) noexcept {
    if (!value) return;
    try {
        (Crypto().*release)(value);
    } catch (...) {
    }
}

void CheckSet(int result, auto failure) {
    if (!result) throw failure;
}

// The RSA key of an EVP_PKEY for one operation.
class RSAKey {
public:
    template <class NotRSA>
    RSAKey(EVP_PKEY* key, NotRSA notRSA) : rsa_(Crypto().EVP_PKEY_get1_RSA(key)) {
        if (!rsa_) throw notRSA;
    }
    ~RSAKey() { Release(&CryptoFunctions::RSA_free, rsa_); }
    RSAKey(const RSAKey&) = delete;
    RSAKey& operator=(const RSAKey&) = delete;

    RSA* Get() const { return rsa_; }
    std::uint32_t Size() const { return static_cast<std::uint32_t>(Crypto().RSA_size(rsa_)); }

private:
    RSA* rsa_;
};

// The whole transport: pieces of `pieceSize` through `piece`, each appended to `out`.
template <class NotRSA, class Piece>
void TransportPieces(ConstData in, std::vector<unsigned char>& out, EVP_PKEY* key, NotRSA notRSA,
                     std::uint32_t overhead, Piece piece) {
    const std::uint32_t size = RSAKey(key, notRSA).Size();
    const std::uint32_t pieceSize = size - overhead;
    ExpandableBuffer<512> scratch;
    scratch.ExpandTo(size);
    while (!in.IsEmpty()) {
        const std::uint32_t length = std::min(pieceSize, in.Size());
        piece(ConstData(in.Start(), in.Start() + length), scratch, key);
        const ConstData written = scratch.Filled();
        out.insert(out.end(), written.begin(), written.end());
        scratch.Clear();
        in = ConstData(in.Start() + length, in.End());
    }
}

Instant InstantOf(const ASN1_TIME* time) {
    return Instant(ReadASN1_TIME(time));
}

} // namespace

void DisposeX509Extension(X509_EXTENSION* extension) noexcept {
    Release(&CryptoFunctions::X509_EXTENSION_free, extension);
}
void DisposeAuthorityKeyID(AUTHORITY_KEYID* identifier) noexcept {
    Release(&CryptoFunctions::AUTHORITY_KEYID_free, identifier);
}
void DisposeX509_NAME(X509_NAME* name) noexcept {
    Release(&CryptoFunctions::X509_NAME_free, name);
}

AutoX509 CreateX509() {
    AutoX509 certificate(Crypto().X509_new());
    if (!certificate.Get()) throw CreateX509Failed();
    return certificate;
}

AutoX509 CreateX509(ConstData der) {
    const unsigned char* at = der.Start();
    AutoX509 certificate(Crypto().d2i_X509(nullptr, &at, static_cast<long>(der.Size())));
    if (!certificate.Get()) throw CreateX509Failed();
    return certificate;
}

AutoX509 DuplicateX509(X509* certificate) {
    if (!certificate) return AutoX509();
    AutoX509 copy(Crypto().X509_dup(certificate));
    if (!copy.Get()) throw DuplicateX509_Failed();
    return copy;
}

AutoX509 PEMReadX509(BIO* bio) {
    AutoX509 certificate = PEMTryReadX509(bio);
    if (!certificate.Get()) throw PEMReadX509Failed();
    return certificate;
}

AutoX509 PEMTryReadX509(BIO* bio) {
    return AutoX509(Crypto().PEM_read_bio_X509(bio, nullptr, nullptr, nullptr));
}

bool IsValidX509File(const FileLocation& file) {
    try {
        ReadX509File(file);
        return true;
    } catch (...) {
        return false;
    }
}

AutoX509 ReadX509String(const std::string& text) {
    CheckOpenSSLInitialized();
    AutoBIO bio = NewBIO(ConstData(text.data(), text.size()));
    return PEMReadX509(bio.Get());
}

AutoX509 ReadX509UString(const UStringRef<UTF8>& text) {
    CheckOpenSSLInitialized();
    AutoBIO bio = NewBIO(ConstData(text.begin(), text.end()));
    return PEMReadX509(bio.Get());
}

void SetVersion(X509* certificate, long version) {
    CheckSet(Crypto().X509_set_version(certificate, version), SetX509Version_Failed());
}

void SetSerialNumber(X509* certificate, ASN1_INTEGER* serial) {
    CheckSet(Crypto().X509_set_serialNumber(certificate, serial), SetX509SerialNumber_Failed());
}

long SerialNumber(X509* certificate) {
    ASN1_INTEGER* serial = Crypto().X509_get_serialNumber(certificate);
    if (!serial) throw SerialNumberFailed();
    return AsLong(serial);
}

long RandomSerialNumber() {
    std::int32_t value = 0;
    if (!Crypto().RAND_bytes(reinterpret_cast<unsigned char*>(&value), sizeof value))
        throw RandomSerialNumberFailed();
    return value;
}

void SetIssuerName(X509* certificate, X509_NAME* name) {
    CheckSet(Crypto().X509_set_issuer_name(certificate, name), SetX509IssuerName_Failed());
}

void SetSubjectName(X509* certificate, X509_NAME* name) {
    CheckSet(Crypto().X509_set_subject_name(certificate, name), SetX509SubjectName_Failed());
}

void SetNotBefore(X509* certificate, ASN1_TIME* time) {
    CheckSet(Crypto().X509_set_notBefore(certificate, time), SetX509NotBefore_Failed());
}

void SetNotAfter(X509* certificate, ASN1_TIME* time) {
    CheckSet(Crypto().X509_set_notAfter(certificate, time), SetX509NotAfter_Failed());
}

Instant NotAfter(X509* certificate) {
    const ASN1_TIME* notAfter = Crypto().X509_get0_notAfter(certificate);
    if (!notAfter) throw MissingNotAfterValue();
    return InstantOf(notAfter);
}

TimeInterval CertificateValidityInterval(X509* certificate) {
    const CryptoFunctions& crypto = Crypto();
    const ASN1_TIME* notBefore = crypto.X509_get0_notBefore(certificate);
    if (!notBefore) throw MissingNotBeforeValue();
    const ASN1_TIME* notAfter = crypto.X509_get0_notAfter(certificate);
    if (!notAfter) throw MissingNotAfterValue();
    return InstantOf(notAfter) - InstantOf(notBefore);
}

void SetPublicKey(X509* certificate, EVP_PKEY* key) {
    CheckSet(Crypto().X509_set_pubkey(certificate, key), SetX509PublicKey_Failed());
}

ConstData FirstNameEntry(X509_NAME* name, int nid) {
    if (!name) return ConstData();
    const CryptoFunctions& crypto = Crypto();
    const int index = crypto.X509_NAME_get_index_by_NID(name, nid, -1);
    if (index < 0) return ConstData();
    X509_NAME_ENTRY* entry = crypto.X509_NAME_get_entry(name, index);
    if (!entry) return ConstData();
    return AsConstData(crypto.X509_NAME_ENTRY_get_data(entry));
}

ConstData FirstNameEntry(X509* certificate, int nid) {
    if (!certificate) return ConstData();
    return FirstNameEntry(Crypto().X509_get_subject_name(certificate), nid);
}

ConstData FirstCommonName(X509* certificate) {
    return FirstNameEntry(certificate, nidCommonName);
}

ConstData CommonName(X509* certificate) {
    return FirstCommonName(certificate);
}

bool IsServerSigningCertificate(X509* certificate) {
    return CommonName(certificate)
        .StartsWith(ConstData(std::string_view("ServerSigningCertificate")));
}

ConstData FirstOrganization(X509* certificate) {
    return FirstNameEntry(certificate, nidOrganizationName);
}

namespace {

struct GeneralNamesOwner {
    GENERAL_NAMES* names;
    ~GeneralNamesOwner() { Release(&CryptoFunctions::GENERAL_NAMES_free, names); }
};

struct UTF8Text {
    unsigned char* text = nullptr;
    ~UTF8Text() {
        if (text) Crypto().CRYPTO_free(text, __FILE__, __LINE__);
    }
};

std::string DNSNameText(ASN1_STRING* value) {
    UTF8Text converted;
    const int length = Crypto().ASN1_STRING_to_UTF8(&converted.text, value);
    if (length < 0 || !converted.text) throw GetSubjectAltName_Failed();
    const auto* begin = reinterpret_cast<const char*>(converted.text);
    if (std::memchr(begin, 0, static_cast<std::size_t>(length))) throw GetSubjectAltName_Failed();
    return std::string(begin, static_cast<std::size_t>(length));
}

std::string IPAddressText(ASN1_STRING* value) {
    const ConstData bytes = AsConstData(value);
    IPAddressUnified address;
    if (bytes.Size() == 4) {
        address = IPAddressUnified(bytes.begin()[0], bytes.begin()[1], bytes.begin()[2],
                                   bytes.begin()[3]);
    } else if (bytes.Size() == 16) {
        std::uint16_t groups[8];
        for (int i = 0; i < 8; ++i)
            groups[i] =
                static_cast<std::uint16_t>(bytes.begin()[2 * i] << 8 | bytes.begin()[2 * i + 1]);
        address = IPAddressUnified(groups[0], groups[1], groups[2], groups[3], groups[4], groups[5],
                                   groups[6], groups[7]);
    } else {
        throw GetSubjectAltName_Failed();
    }
    const auto text =
        IPAddressToText(address, false, enumIPAddressToTextFormat::Compressed, 0, false, 0);
    const ConstData written = text;
    return std::string(written.begin(), written.end());
}

} // namespace

AutoUString<UTF8> SubjectAltName(X509* certificate) {
    if (!certificate) return AutoUString<UTF8>();
    const CryptoFunctions& crypto = Crypto();
    GeneralNamesOwner list{static_cast<GENERAL_NAMES*>(
        crypto.X509_get_ext_d2i(certificate, nidSubjectAltName, nullptr, nullptr))};
    if (!list.names) return AutoUString<UTF8>();
    std::string text;
    const int count = crypto.sk_num(list.names);
    for (int i = 0; i < count; ++i) {
        const auto* name = static_cast<const GENERAL_NAME*>(crypto.sk_value(list.names, i));
        if (!name) throw GetSubjectAltName_Failed();
        const char* separator = text.empty() ? "" : ",";
        auto* value = static_cast<ASN1_STRING*>(name->value);
        if (name->type == generalNameDNS) {
            text += separator + std::string("DNS:") + DNSNameText(value);
        } else if (name->type == generalNameIPAddress) {
            text += separator + std::string("IP:") + IPAddressText(value);
        }
    }
    return MakeUString(EncodingCast<UStringRef<UTF8>>(text));
}

bool SerialNumbersAreEqual(X509* a, X509* b) {
    if (!a || !b) return false;
    const CryptoFunctions& crypto = Crypto();
    ASN1_INTEGER* first = crypto.X509_get_serialNumber(a);
    ASN1_INTEGER* second = crypto.X509_get_serialNumber(b);
    return first && second && crypto.ASN1_INTEGER_cmp(first, second) == 0;
}

bool PublicKeysAreEqual(X509* a, X509* b) {
    if (!a || !b) return false;
    const CryptoFunctions& crypto = Crypto();
    X509_PUBKEY* first = crypto.X509_get_X509_PUBKEY(a);
    X509_PUBKEY* second = crypto.X509_get_X509_PUBKEY(b);
    if (!first || !second) return false;
    const int firstLength = crypto.i2d_X509_PUBKEY(first, nullptr);
    const int secondLength = crypto.i2d_X509_PUBKEY(second, nullptr);
    if (firstLength <= 0 || firstLength != secondLength) return false;
    std::vector<unsigned char> scratch(static_cast<std::size_t>(firstLength) * 2);
    unsigned char* out = scratch.data();
    crypto.i2d_X509_PUBKEY(first, &out);
    crypto.i2d_X509_PUBKEY(second, &out);
    return std::equal(scratch.begin(), scratch.begin() + firstLength,
                      scratch.begin() + firstLength);
}

bool IdenticalForCertificateLookup(X509* a, X509* b) {
    const CryptoFunctions& crypto = Crypto();
    if (crypto.X509_NAME_cmp(crypto.X509_get_subject_name(a), crypto.X509_get_subject_name(b)) ||
        crypto.X509_NAME_cmp(crypto.X509_get_issuer_name(a), crypto.X509_get_issuer_name(b)) ||
        crypto.ASN1_INTEGER_cmp(crypto.X509_get_serialNumber(a), crypto.X509_get_serialNumber(b)))
        return false;
    crypto.X509_check_purpose(a, -1, 0);
    crypto.X509_check_purpose(b, -1, 0);
    const ASN1_OCTET_STRING* first = crypto.X509_get0_subject_key_id(a);
    const ASN1_OCTET_STRING* second = crypto.X509_get0_subject_key_id(b);
    if (!first || !second) return true;
    return crypto.ASN1_OCTET_STRING_cmp(first, second) == 0;
}

void AddExtension(X509* certificate, X509_EXTENSION* extension) {
    CheckSet(Crypto().X509_add_ext(certificate, extension, -1), AddCertificateExtension_Failed());
}

AutoX509Extension MakeX509Extension(int nid, bool critical, void* value) {
    AutoX509Extension extension(Crypto().X509V3_EXT_i2d(nid, critical ? 1 : 0, value));
    if (!extension.Get()) throw MakeX509Extension_Failed();
    return extension;
}

AutoX509Extension MakeX509Extension(AUTHORITY_KEYID* identifier) {
    return MakeX509Extension(nidAuthorityKeyIdentifier, false, identifier);
}

AutoX509Extension MakeKeyUsageExtension(unsigned long usage) {
    const CryptoFunctions& crypto = Crypto();
    struct BitString {
        ASN1_BIT_STRING* bits;
        ~BitString() { Release(&CryptoFunctions::ASN1_BIT_STRING_free, bits); }
    } string{crypto.ASN1_BIT_STRING_new()};
    if (!string.bits) throw MakeX509Extension_Failed();
    for (int n = 31; n >= 0; --n) {
        if (!(usage & (1UL << n))) continue;
        if (!crypto.ASN1_BIT_STRING_set_bit(string.bits, n, 1)) throw MakeX509Extension_Failed();
    }
    return MakeX509Extension(nidKeyUsage, true, string.bits);
}

void AddKeyUsageExtension(X509* certificate, unsigned long usage) {
    AutoX509Extension extension = MakeKeyUsageExtension(usage);
    AddExtension(certificate, extension.Get());
    // The library of this build keeps its cached key usage to itself: it decodes the extension
    // just added the next time it fills its cache.
}

AutoX509Extension DuplicateX509Extension(X509_EXTENSION* extension) {
    AutoX509Extension copy(Crypto().X509_EXTENSION_dup(extension));
    if (!copy.Get()) throw DuplicateX509Extension_Failed();
    return copy;
}

int RegisterX509ExtensionType(X509V3_EXT_METHOD* method) {
    if (!Crypto().X509V3_EXT_add(method)) throw RegisterX509ExtensionType_Failed();
    // The method's first field is its extension NID.
    return *reinterpret_cast<const int*>(method);
}

AutoAuthorityKeyID NewAuthorityKeyID() {
    AutoAuthorityKeyID identifier(Crypto().AUTHORITY_KEYID_new());
    if (!identifier.Get()) throw NewAuthorityKeyID_Failed();
    return identifier;
}

AutoAuthorityKeyID MakeAuthorityKeyID(X509* issuer) {
    if (!issuer) throw MakeAuthorityKeyID_Failed();
    const CryptoFunctions& crypto = Crypto();
    crypto.X509_check_purpose(issuer, -1, 0);
    const ASN1_OCTET_STRING* keyIdentifier = crypto.X509_get0_subject_key_id(issuer);
    if (!keyIdentifier) throw MakeAuthorityKeyID_Failed();
    AutoAuthorityKeyID identifier = NewAuthorityKeyID();
    identifier.Get()->keyid = crypto.ASN1_OCTET_STRING_dup(keyIdentifier);
    if (!identifier.Get()->keyid) throw MakeAuthorityKeyID_Failed();
    return identifier;
}

AutoX509_NAME CreateX509_NAME() {
    AutoX509_NAME name(Crypto().X509_NAME_new());
    if (!name.Get()) throw CreateX509_NAME_Failed();
    return name;
}

void AddEntry(X509_NAME* name, int nid, const UStringRef<USAscii>& text, int set) {
    CheckSet(Crypto().X509_NAME_add_entry_by_NID(
                 name, nid, multiByteASCII, reinterpret_cast<const unsigned char*>(text.begin()),
                 static_cast<int>(text.SizeInUnits()), -1, set),
             AddX509_NAME_Entry_Failed());
}

bool CanCreateASCIIOnlySubjectNames() {
    AutoX509_NAME name = CreateX509_NAME();
    AddEntry(name.Get(), nidCommonName, AsciiText("FT"), 0);
    const CryptoFunctions& crypto = Crypto();
    X509_NAME_ENTRY* entry = crypto.X509_NAME_get_entry(name.Get(), 0);
    return entry &&
           crypto.ASN1_STRING_type(crypto.X509_NAME_ENTRY_get_data(entry)) == stringTypePrintable;
}

void Sign(X509* certificate, EVP_PKEY* key, const EVP_MD* digest) {
    CheckSet(Crypto().X509_sign(certificate, key, digest), SignX509_Failed());
}

bool IsSignedBy(X509* certificate, EVP_PKEY* key) {
    return Crypto().X509_verify(certificate, key) > 0;
}

bool CertificateMatchesPrivateKey(X509* certificate, EVP_PKEY* key) {
    return Crypto().X509_check_private_key(certificate, key) != 0;
}

void CheckCertificateMatchesPrivateKey(X509* certificate, EVP_PKEY* key) {
    if (!CertificateMatchesPrivateKey(certificate, key)) throw CertificateDoesNotMatchPrivateKey();
}

unsigned long X509WrittenSizeBound(X509* certificate) {
    const int length = Crypto().i2d_X509(certificate, nullptr);
    return length > 0 ? static_cast<unsigned long>(length) : 0;
}

void WriteX509(Buffer& out, X509* certificate) {
    if (out.RoomSize() < X509WrittenSizeBound(certificate)) throw DataOverflow();
    unsigned char* at = out.Cursor();
    const int length = Crypto().i2d_X509(certificate, &at);
    if (length > 0) out.Advance(static_cast<std::uint32_t>(length));
}

SizedAutoArray<unsigned char> WriteX509(X509* certificate) {
    SizedAutoArray<unsigned char> array =
        CreateArray<unsigned char>(X509WrittenSizeBound(certificate));
    Buffer out(Data(array.begin(), array.end()));
    WriteX509(out, certificate);
    return array;
}

void PEMWriteX509(BIO* bio, X509* certificate) {
    CheckSet(Crypto().PEM_write_bio_X509(bio, certificate), PEMWriteX509Failed());
}

void PEMWriteX509WithText(BIO* bio, X509* certificate) {
    const unsigned long flags = GetPublicKey(certificate).Get() ? 0 : printNoPublicKey;
    Crypto().X509_print_ex(bio, certificate, 0, flags);
    PEMWriteX509(bio, certificate);
}

void PEMWriteX509File(X509* certificate, const FileLocation& file) {
    FileWriteBIO bio(file);
    PEMWriteX509(bio.Get(), certificate);
    bio.Commit();
}

void RSAEncryptWithPublicKeyInternal(ConstData in, Buffer& out, EVP_PKEY* key) {
    const RSAKey rsa(key, NotAnRSAPublicKey());
    const std::uint32_t size = rsa.Size();
    if (in.Size() + 41 >= size) throw RSAEncryptInputTooLong();
    if (out.RoomSize() < size) throw RSAEncryptOutputTooShort();
    const int written = Crypto().RSA_public_encrypt(static_cast<int>(in.Size()), in.Start(),
                                                    out.Cursor(), rsa.Get(), paddingOAEP);
    if (written < 0) throw RSA_public_encrypt_failed();
    out.Advance(static_cast<std::uint32_t>(written));
}

void RSADecryptWithPrivateKeyInternal(ConstData in, Buffer& out, EVP_PKEY* key) {
    const RSAKey rsa(key, NotAnRSAPrivateKey());
    if (out.RoomSize() < rsa.Size()) throw RSADecryptOutputTooShort();
    const int written = Crypto().RSA_private_decrypt(static_cast<int>(in.Size()), in.Start(),
                                                     out.Cursor(), rsa.Get(), paddingOAEP);
    if (written < 0) throw RSA_private_decrypt_failed();
    out.Advance(static_cast<std::uint32_t>(written));
}

void RSAEncryptWithPublicKey(ConstData in, std::vector<unsigned char>& out, EVP_PKEY* key) {
    TransportPieces(in, out, key, NotAnRSAPublicKey(), oaepOverhead,
                    RSAEncryptWithPublicKeyInternal);
}

void RSADecryptWithPrivateKey(ConstData in, std::vector<unsigned char>& out, EVP_PKEY* key) {
    TransportPieces(in, out, key, NotAnRSAPrivateKey(), 0, RSADecryptWithPrivateKeyInternal);
}
