// The TBSCertList template: a SEQUENCE item of seven fields over the library's own items for
// INTEGER, AlgorithmIdentifier, Name, Time, the revoked entry and the extension. The library
// walks the template to make, free, decode and encode the structure.
#include "agent/crypto/crls/RevocationListInfo.h"

#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/cryptoseam/CryptoFailures.h"

#include <cstddef>

// The library's template layouts (its public ASN.1 template interface).
struct ASN1_TEMPLATE_st {
    unsigned long flags;
    long tag;
    unsigned long offset;
    const char* fieldName;
    const ASN1_ITEM* (*item)();
};

// The library reads crlInfoItem through this layout, so the members must keep the order and the
// widths of its own item structure; a member moved or resized here would make it read the wrong
// values without a compile error.
struct ASN1_ITEM_st {
    char itype;
    long utype;
    const ASN1_TEMPLATE_st* templates;
    long tcount;
    const void* funcs;
    long size;
    const char* sname;
};

namespace {

constexpr unsigned long templateOptional = 0x1;
constexpr unsigned long templateSequenceOf = 0x2 << 1;
// The kind of tagging and the tag class are separate bits, 0x10 and 0x80. Joined with SEQUENCE OF
// (0x4) and OPTIONAL (0x1) they give the extensions field the flags 0x95.
constexpr unsigned long templateExplicitContext = (0x2 << 3) | (0x2 << 6);
constexpr char itemTypeSequence = 0x1;
constexpr long universalSequence = 16;

// The getters put off the call to Crypto() until the library walks the template, so the tables
// below can be constant data that needs no loaded library.
const ASN1_ITEM* IntegerItem() {
    return Crypto().ASN1_INTEGER_it();
}
const ASN1_ITEM* AlgorithmItem() {
    return Crypto().X509_ALGOR_it();
}
const ASN1_ITEM* NameItem() {
    return Crypto().X509_NAME_it();
}
const ASN1_ITEM* TimeItem() {
    return Crypto().ASN1_TIME_it();
}
const ASN1_ITEM* RevokedItem() {
    return Crypto().X509_REVOKED_it();
}
const ASN1_ITEM* ExtensionItem() {
    return Crypto().X509_EXTENSION_it();
}

// The rows stand in encoding order, which is the order the library reads and writes the fields in.
// The tag column counts only in the last row, where 0 is the [0] of the extensions; the other rows
// have no tagging flag.
const ASN1_TEMPLATE_st fields[] = {
    {templateOptional, 0, offsetof(X509_CRL_INFO, version), "version", IntegerItem},
    {0, 0, offsetof(X509_CRL_INFO, signature), "sig_alg", AlgorithmItem},
    {0, 0, offsetof(X509_CRL_INFO, issuer), "issuer", NameItem},
    {0, 0, offsetof(X509_CRL_INFO, lastUpdate), "lastUpdate", TimeItem},
    {templateOptional, 0, offsetof(X509_CRL_INFO, nextUpdate), "nextUpdate", TimeItem},
    {templateSequenceOf | templateOptional, 0, offsetof(X509_CRL_INFO, revoked), "revoked",
     RevokedItem},
    {templateExplicitContext | templateSequenceOf | templateOptional, 0,
     offsetof(X509_CRL_INFO, extensions), "extensions", ExtensionItem},
};

const ASN1_ITEM crlInfoItem = {
    itemTypeSequence, universalSequence,     fields,         sizeof fields / sizeof fields[0],
    nullptr,          sizeof(X509_CRL_INFO), "X509_CRL_INFO"};

ASN1_VALUE* AsValue(X509_CRL_INFO* info) {
    return reinterpret_cast<ASN1_VALUE*>(info);
}

// The header (identifier and length octets) and content lengths of the DER element at the start
// of the bytes; false unless they start with a whole element of definite length.
bool ElementAt(const unsigned char* at, std::size_t size, std::size_t& header,
               std::size_t& content) {
    // An element needs at least an identifier octet and a length octet; the identifier is taken to
    // be one octet long.
    if (size < 2) return false;
    header = 2;
    content = at[1];
    // The high bit marks the long form, whose low seven bits count the length octets that follow.
    // For 30 82 01 0A, octets is 2, content becomes 0x010A = 266 and header becomes 4.
    if (content & 0x80) {
        const std::size_t octets = content & 0x7F;
        // A count of 0 is the indefinite form, which DER does not have. The size test must come
        // before the loop, which reads up to at[1 + octets].
        if (octets == 0 || octets > 4 || size < 2 + octets) return false;
        content = 0;
        for (std::size_t i = 0; i < octets; ++i)
            content = (content << 8) | at[2 + i];
        header += octets;
    }
    // The subtraction cannot wrap, because the checks above make size at least as large as header.
    return content <= size - header;
}

} // namespace

void DisposeX509_CRL_INFO(X509_CRL_INFO* info) noexcept {
    if (info) Crypto().ASN1_item_free(AsValue(info), &crlInfoItem);
}

AutoX509_CRL_INFO CreateX509_CRL_INFO() {
    // The library makes the mandatory fields and leaves the optional ones null, so version,
    // nextUpdate, revoked and extensions start out null.
    AutoX509_CRL_INFO info(reinterpret_cast<X509_CRL_INFO*>(Crypto().ASN1_item_new(&crlInfoItem)));
    if (!info.Get()) throw CreateX509_CRL_INFO_Failed();
    return info;
}

AutoX509_CRL_INFO DecodeX509_CRL_INFO(ConstData der) {
    // The library moves this local pointer past what it decoded, so the caller's view stays as it
    // was and bytes after the element are ignored.
    const unsigned char* at = der.Start();
    return AutoX509_CRL_INFO(reinterpret_cast<X509_CRL_INFO*>(
        Crypto().ASN1_item_d2i(nullptr, &at, static_cast<long>(der.Size()), &crlInfoItem)));
}

std::string EncodeX509_CRL_INFO(X509_CRL_INFO* info) {
    unsigned char* der = nullptr;
    // With a null output pointer the library allocates the buffer itself, which is why it goes
    // back through CRYPTO_free below.
    const int length = info ? Crypto().ASN1_item_i2d(AsValue(info), &der, &crlInfoItem) : 0;
    if (length <= 0) return {};
    std::string bytes(reinterpret_cast<const char*>(der), static_cast<std::size_t>(length));
    Crypto().CRYPTO_free(der, __FILE__, __LINE__);
    return bytes;
}

AutoX509_CRL_INFO GetX509_CRL_INFO(X509_CRL* crl) {
    // CertificateList ::= SEQUENCE { tbsCertList, signatureAlgorithm, signature }: the first
    // element of the outer sequence's content.
    unsigned char* der = nullptr;
    const int length = crl ? Crypto().i2d_X509_CRL(crl, &der) : 0;
    AutoX509_CRL_INFO info;
    std::size_t outerHeader = 0, outerContent = 0, innerHeader = 0, innerContent = 0;
    // The second call is bounded by the outer content, so an inner element that claims to reach
    // past its parent is refused. With an outer header of 4 bytes, the decoded range starts at der
    // + 4 and covers the inner header and content.
    if (length > 0 && ElementAt(der, static_cast<std::size_t>(length), outerHeader, outerContent) &&
        ElementAt(der + outerHeader, outerContent, innerHeader, innerContent))
        info = DecodeX509_CRL_INFO(ConstData(der + outerHeader, innerHeader + innerContent));
    // The decoded structure holds its own copies, so the buffer can go now; freeing it before the
    // throw keeps the failure path from leaking it.
    if (der) Crypto().CRYPTO_free(der, __FILE__, __LINE__);
    if (!info.Get()) throw GetX509_CRL_INFO_Failed();
    return info;
}

void* d2i_X509_CRL_INFO_function(void** info, const unsigned char** in, long length) {
    return Crypto().ASN1_item_d2i(reinterpret_cast<ASN1_VALUE**>(info), in, length, &crlInfoItem);
}

// As with the library's own encoders, a null `out` only asks for the length.
int i2d_X509_CRL_INFO_function(const void* info, unsigned char** out) {
    return Crypto().ASN1_item_i2d(static_cast<const ASN1_VALUE*>(info), out, &crlInfoItem);
}

void* X509_CRL_INFO_new_function() {
    return Crypto().ASN1_item_new(&crlInfoItem);
}

void X509_CRL_INFO_free_function(void* info) {
    DisposeX509_CRL_INFO(static_cast<X509_CRL_INFO*>(info));
}
