// The multiple-signatures attribute: its identifier, its structure with the explicit DER of its
// value, and the check of a verified signer info's links to its companions.
#include "agent/crypto/envelopes/hashalgorithms/MultipleSignatures.h"

#include "agent/crypto/envelopes/signing/AttributeStacks.h"
#include "agent/crypto/identifiers/ObjectIdentifiers.h"
#include "agent/crypto/names/NameComparison.h"
#include "agent/crypto/pkcs7/PKCS7Objects.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/cryptoseam/ExpandableBuffer.h"

#include <array>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The content bytes of 1.2.840.113549.1.9.16.2.28.
constexpr std::array<unsigned char, 11> multipleSignaturesPath = {
    0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x10, 0x02, 0x1C};
constexpr const char* multipleSignaturesName = "id-smime-aa-multipleSignatures";

// Universal tags and the constructed flag of the library's ASN1_get_object.
constexpr int sequenceTag = 16;
constexpr int octetStringTag = 4;
constexpr int nullType = 5;
constexpr int constructedFlag = 0x20;
constexpr int errorFlag = 0x80;

// ---- Encoding -----------------------------------------------------------------------------------

std::string Length(std::size_t length) {
    if (length < 0x80) return std::string(1, static_cast<char>(length));
    std::string bytes;
    for (; length > 0; length >>= 8)
        bytes.insert(bytes.begin(), static_cast<char>(length & 0xFF));
    return static_cast<char>(0x80 | bytes.size()) + bytes;
}

std::string Element(std::uint8_t tag, const std::string& content) {
    return static_cast<char>(tag) + Length(content.size()) + content;
}

template <class Object, class Encoder>
std::string DER(const Object* object, Encoder encode) {
    const int length = encode(object, nullptr);
    if (length <= 0) throw SerializePKCS7MultipleSignaturesAttributeFailed();
    std::string bytes(static_cast<std::size_t>(length), '\0');
    auto* cursor = reinterpret_cast<unsigned char*>(bytes.data());
    if (encode(object, &cursor) != length) throw SerializePKCS7MultipleSignaturesAttributeFailed();
    return bytes;
}

std::string AlgorithmDER(const X509_ALGOR* algorithm) {
    return DER(algorithm, Crypto().i2d_X509_ALGOR);
}

void SetAlgorithm(X509_ALGOR* algorithm, long nid) {
    ASN1_OBJECT* object = Crypto().OBJ_nid2obj(static_cast<int>(nid));
    if (!object || Crypto().X509_ALGOR_set0(algorithm, object, nullType, nullptr) != 1)
        throw NewPKCS7MultipleSignaturesAttributeFailed();
}

X509_ALGOR* NewAlgorithm(long nid) {
    X509_ALGOR* algorithm = Crypto().X509_ALGOR_new();
    if (!algorithm) throw NewPKCS7MultipleSignaturesAttributeFailed();
    try {
        SetAlgorithm(algorithm, nid);
    } catch (...) {
        Crypto().X509_ALGOR_free(algorithm);
        throw;
    }
    return algorithm;
}

int AlgorithmNID(const X509_ALGOR* algorithm) {
    if (!algorithm) return 0;
    const ASN1_OBJECT* object = nullptr;
    Crypto().X509_ALGOR_get0(&object, nullptr, nullptr, algorithm);
    return object ? Crypto().OBJ_obj2nid(object) : 0;
}

// ---- Decoding -----------------------------------------------------------------------------------

[[noreturn]] void Malformed() {
    throw DeserializePKCS7MultipleSignaturesAttributeFailed();
}

// A reader over DER bytes that refuses anything that runs past its end.
class DERReader {
public:
    DERReader(const unsigned char* begin, const unsigned char* end) : at_(begin), end_(end) {}

    // The content of the next SEQUENCE (definite length) as a reader of its own.
    DERReader Sequence() {
        const unsigned char* start = at_;
        long length = 0;
        int tag = 0, tagClass = 0;
        const int flags = Crypto().ASN1_get_object(&start, &length, &tag, &tagClass, Left());
        if ((flags & errorFlag) != 0 || flags != constructedFlag || tag != sequenceTag ||
            tagClass != 0 || length < 0 || length > end_ - start)
            Malformed();
        at_ = start + length;
        return DERReader(start, at_);
    }

    X509_ALGOR* Algorithm() {
        const unsigned char* start = at_;
        X509_ALGOR* algorithm = Crypto().d2i_X509_ALGOR(nullptr, &start, Left());
        if (!algorithm) Malformed();
        at_ = start;
        return algorithm;
    }

    ASN1_OCTET_STRING* OctetString() {
        const unsigned char* start = at_;
        ASN1_OCTET_STRING* string = Crypto().d2i_ASN1_OCTET_STRING(nullptr, &start, Left());
        if (!string) Malformed();
        at_ = start;
        return string;
    }

    void End() const {
        if (at_ != end_) Malformed();
    }

private:
    long Left() const { return static_cast<long>(end_ - at_); }

    const unsigned char* at_;
    const unsigned char* end_;
};

// ---- Signer infos -------------------------------------------------------------------------------

// The last certificate of the stack that the signer info names.
X509* CertificateOf(PKCS7_SIGNER_INFO* signer, OPENSSL_STACK* certificates) {
    X509* found = nullptr;
    for (int i = 0; i < X509StackCount(certificates); ++i) {
        X509* certificate = X509StackAt(certificates, i);
        if (certificate && Matches(signer, certificate)) found = certificate;
    }
    return found;
}

} // namespace

ASN1_OBJECT& MultipleSignaturesOBJ() {
    static std::once_flag made;
    static ASN1_OBJECT* record = nullptr;
    std::call_once(made, [] {
        // The library copies the bytes and names into the record it makes.
        std::array<unsigned char, 11> path = multipleSignaturesPath;
        record = Crypto().ASN1_OBJECT_create(Crypto().OBJ_new_nid(1), path.data(),
                                             static_cast<int>(path.size()), multipleSignaturesName,
                                             multipleSignaturesName);
        if (!record) throw AddObjectToOpenSSLTablesFailed();
    });
    return *record;
}

int MultipleSignaturesNID() {
    return AddObjectToOpenSSLTables(MultipleSignaturesOBJ());
}

bool IsMultipleSignaturesAttribute(X509_ATTRIBUTE* attribute) {
    const ASN1_OBJECT* type = attribute ? Crypto().X509_ATTRIBUTE_get0_object(attribute) : nullptr;
    return type && Crypto().OBJ_cmp(type, &MultipleSignaturesOBJ()) == 0;
}

void DisposePKCS7MultipleSignaturesAttribute(PKCS7_MULTIPLE_SIGNATURES* attribute) noexcept {
    if (!attribute) return;
    const CryptoFunctions& crypto = Crypto();
    if (attribute->body_digest_alg) crypto.X509_ALGOR_free(attribute->body_digest_alg);
    if (attribute->sign_alg) crypto.X509_ALGOR_free(attribute->sign_alg);
    if (PKCS7_SIGNED_ATTRS_HASH* hash = attribute->attrs_hash) {
        if (hash->hash_alg) crypto.X509_ALGOR_free(hash->hash_alg);
        if (hash->hash) crypto.ASN1_OCTET_STRING_free(hash->hash);
        delete hash;
    }
    delete attribute;
}

AutoPKCS7MultipleSignaturesAttribute NewPKCS7MultipleSignaturesAttribute() {
    AutoPKCS7MultipleSignaturesAttribute attribute(new (std::nothrow) PKCS7_MULTIPLE_SIGNATURES);
    if (!attribute.Get()) throw NewPKCS7MultipleSignaturesAttributeFailed();
    attribute.Get()->attrs_hash = new (std::nothrow) PKCS7_SIGNED_ATTRS_HASH;
    if (!attribute.Get()->attrs_hash) throw NewPKCS7MultipleSignaturesAttributeFailed();
    return attribute;
}

AutoPKCS7MultipleSignaturesAttribute
NewPKCS7MultipleSignaturesAttribute(const OpenSSLHashValue& attributesHash, long bodyDigestNID,
                                    long signatureNID) {
    AutoPKCS7MultipleSignaturesAttribute attribute = NewPKCS7MultipleSignaturesAttribute();
    PKCS7_MULTIPLE_SIGNATURES* value = attribute.Get();
    value->body_digest_alg = NewAlgorithm(bodyDigestNID);
    value->sign_alg = NewAlgorithm(signatureNID);
    value->attrs_hash->hash_alg = NewAlgorithm(attributesHash.GetAlgorithm());
    const std::string hex = attributesHash.AsHexString();
    value->attrs_hash->hash = NewASN1OctetString(ConstData(hex)).Release();
    return attribute;
}

AutoASN1OctetString SerializePKCS7MultipleSignaturesAttribute(PKCS7_MULTIPLE_SIGNATURES* value) {
    if (!value || !value->attrs_hash) throw SerializePKCS7MultipleSignaturesAttributeFailed();
    const std::string hash =
        Element(0x30, AlgorithmDER(value->attrs_hash->hash_alg) +
                          DER(value->attrs_hash->hash, Crypto().i2d_ASN1_OCTET_STRING));
    const std::string sequence =
        Element(0x30, AlgorithmDER(value->body_digest_alg) + AlgorithmDER(value->sign_alg) +
                          Element(octetStringTag, hash));
    return NewASN1OctetString(ConstData(sequence));
}

AutoPKCS7MultipleSignaturesAttribute
DeserializePKCS7MultipleSignaturesAttribute(ASN1_OCTET_STRING* octets) {
    if (!octets) Malformed();
    const ConstData bytes = AsConstData(octets);
    DERReader outer(bytes.begin(), bytes.end());
    DERReader sequence = outer.Sequence();
    outer.End();
    AutoPKCS7MultipleSignaturesAttribute attribute = NewPKCS7MultipleSignaturesAttribute();
    PKCS7_MULTIPLE_SIGNATURES* value = attribute.Get();
    value->body_digest_alg = sequence.Algorithm();
    value->sign_alg = sequence.Algorithm();
    AutoASN1OctetString hashOctets(sequence.OctetString());
    sequence.End();
    const ConstData hashBytes = AsConstData(hashOctets.Get());
    DERReader hashReader(hashBytes.begin(), hashBytes.end());
    DERReader hash = hashReader.Sequence();
    hashReader.End();
    value->attrs_hash->hash_alg = hash.Algorithm();
    value->attrs_hash->hash = hash.OctetString();
    hash.End();
    return attribute;
}

AutoX509Attribute MakeX509Attribute(PKCS7_MULTIPLE_SIGNATURES* value) {
    return NewX509Attribute(MultipleSignaturesNID(),
                            SerializePKCS7MultipleSignaturesAttribute(value));
}

void HashAttributesForMultiSignature(OPENSSL_STACK* attributes, HashSet& hashes,
                                     const HashAlgorithmSet& algorithms) {
    AutoX509AttributeStack kept = CreateX509AttributeStack();
    const int count = attributes ? Crypto().sk_num(attributes) : 0;
    for (int i = 0; i < count; ++i) {
        auto* attribute = static_cast<X509_ATTRIBUTE*>(Crypto().sk_value(attributes, i));
        if (!IsMultipleSignaturesAttribute(attribute))
            AddAttribute(kept, DuplicateX509Attribute(attribute));
    }
    ExpandableBuffer<2048> encoding;
    encoding.ExpandTo(static_cast<std::uint32_t>(X509AttributeStackWrittenSizeBound(kept.Get())));
    WriteX509AttributeStack(encoding, kept.Get());
    StartReceiveAndEnd(hashes(algorithms), encoding.Filled());
}

bool MultiSignatureMatches(PKCS7_SIGNER_INFO* verified, PKCS7_MULTIPLE_SIGNATURES* attribute,
                           PKCS7_SIGNER_INFO* candidate, OPENSSL_STACK* certificates) {
    if (!verified || !attribute || !candidate) return false;
    X509* verifiedCertificate = CertificateOf(verified, certificates);
    X509* candidateCertificate = CertificateOf(candidate, certificates);
    if (!verifiedCertificate || !candidateCertificate) return false;
    if (ZEL_x509_name_cmp(Crypto().X509_get_subject_name(verifiedCertificate),
                          Crypto().X509_get_subject_name(candidateCertificate)) != 0)
        return false;
    const int bodyDigest = AlgorithmNID(attribute->body_digest_alg);
    const int signature = AlgorithmNID(attribute->sign_alg);
    return bodyDigest != 0 && signature != 0 && AlgorithmNID(candidate->digest_alg) == bodyDigest &&
           AlgorithmNID(candidate->digest_enc_alg) == signature;
}

bool VerifyMultiSignature(OPENSSL_STACK* signerInfos, PKCS7_SIGNER_INFO* verified,
                          PKCS7_MULTIPLE_SIGNATURES* attribute, OPENSSL_STACK* certificates) {
    PKCS7_SIGNER_INFO* candidate = nullptr;
    const int count = signerInfos ? Crypto().sk_num(signerInfos) : 0;
    for (int i = 0; i < count && !candidate; ++i) {
        auto* signer = static_cast<PKCS7_SIGNER_INFO*>(Crypto().sk_value(signerInfos, i));
        if (MultiSignatureMatches(verified, attribute, signer, certificates)) candidate = signer;
    }
    if (!candidate || !attribute->attrs_hash || !attribute->attrs_hash->hash) return false;
    const int hashNID = AlgorithmNID(attribute->attrs_hash->hash_alg);
    if (hashNID == 0) return false;
    HashSet hashes;
    HashAttributesForMultiSignature(candidate->auth_attr, hashes, HashAlgorithmSet(hashNID));
    const OpenSSLHashReceiver* hash = hashes.Get(hashNID);
    if (!hash) return false;
    const std::string expected = hash->Value().AsHexString();
    const ConstData stated = AsConstData(attribute->attrs_hash->hash);
    return stated == ConstData(expected);
}

bool VerifyMultiSignatures(OPENSSL_STACK* signerInfos, PKCS7_SIGNER_INFO* verified,
                           const HashAlgorithmSet& allowed, OPENSSL_STACK* certificates) {
    if (!verified || !verified->auth_attr) return true;
    const int count = Crypto().sk_num(verified->auth_attr);
    for (int i = 0; i < count; ++i) {
        auto* attribute = static_cast<X509_ATTRIBUTE*>(Crypto().sk_value(verified->auth_attr, i));
        if (!IsMultipleSignaturesAttribute(attribute)) continue;
        ASN1_TYPE* first = Crypto().X509_ATTRIBUTE_get0_type(attribute, 0);
        const int length = first ? Crypto().ASN1_TYPE_get_octetstring(first, nullptr, 0) : -1;
        if (length < 0) Malformed();
        std::vector<unsigned char> bytes(static_cast<std::size_t>(length));
        if (Crypto().ASN1_TYPE_get_octetstring(first, bytes.data(), length) != length) Malformed();
        AutoASN1OctetString octets = NewASN1OctetString(ConstData(bytes.data(), bytes.size()));
        AutoPKCS7MultipleSignaturesAttribute link =
            DeserializePKCS7MultipleSignaturesAttribute(octets.Get());
        if (!allowed.Contains(AlgorithmNID(link.Get()->body_digest_alg))) continue;
        if (!VerifyMultiSignature(signerInfos, verified, link.Get(), certificates))
            throw VerifyMultiSignaturesFailed();
    }
    return true;
}
