// The product's signer attributes, read through the library's signed-attribute look-up. The
// attribute values are read without touching the library's value structure: the type through
// its accessor, an OCTET STRING's bytes through the copy accessor and a BOOLEAN from its DER.
#include "agent/crypto/extensions/SignerAttributes.h"

#include "agent/crypto/identifiers/ObjectIdentifiers.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/text/errors/ExceptionCopier.h"

#include <cstring>
#include <vector>

namespace {

constexpr int asn1BooleanType = 1;
constexpr int asn1OctetStringType = 4;

// The bytes of an OCTET STRING value; false for any other value.
bool OctetStringOf(ASN1_TYPE* value, std::vector<unsigned char>& bytes) {
    if (!value || Crypto().ASN1_TYPE_get(value) != asn1OctetStringType) return false;
    const int length = Crypto().ASN1_TYPE_get_octetstring(value, nullptr, 0);
    if (length < 0) return false;
    bytes.resize(static_cast<std::size_t>(length));
    return length == 0 || Crypto().ASN1_TYPE_get_octetstring(value, bytes.data(), length) == length;
}

// A BOOLEAN value's truth (its DER is 01 01 v); false when it is no BOOLEAN.
bool BooleanOf(ASN1_TYPE* value, bool& truth) {
    if (!value || Crypto().ASN1_TYPE_get(value) != asn1BooleanType) return false;
    unsigned char der[3] = {};
    if (Crypto().i2d_ASN1_TYPE(value, nullptr) != 3) return false;
    unsigned char* at = der;
    if (Crypto().i2d_ASN1_TYPE(value, &at) != 3) return false;
    truth = der[2] != 0;
    return true;
}

} // namespace

AutoX509Attribute MakeIntendedSiteAttribute(UStringRef<UTF8> site) {
    return NewOctetStringX509Attribute(ZELIntendedSiteNID(),
                                       ConstData(site.begin(), site.SizeInUnits()));
}

void CheckIntendedSite(PKCS7_SIGNER_INFO* signer, UStringRef<UTF8> site, bool required) {
    if (!signer) throw GetZELIntendedSiteFailed();
    std::vector<unsigned char> named;
    if (!OctetStringOf(Crypto().PKCS7_get_signed_attribute(signer, ZELIntendedSiteNID()), named)) {
        if (required) throw IntendedSiteNotPresent();
        return;
    }
    const std::size_t size = site.SizeInUnits();
    if (named.size() != size || (size && std::memcmp(named.data(), site.begin(), size) != 0))
        throw IntendedSiteDoesNotMatch();
}

void CheckZELIntendedSite(PKCS7_SIGNER_INFO* signer, UStringRef<UTF8> site, bool required) {
    RegisterExceptionCopier<IntendedSiteNotPresent>();
    RegisterExceptionCopier<IntendedSiteDoesNotMatch>();
    CheckIntendedSite(signer, site, required);
}

AutoX509Attribute MakeZELActionAuthorizationAttribute(bool value) {
    return NewBooleanX509Attribute(ZELActionAuthorizationNID(), value);
}

bool GetZELActionAuthorization(PKCS7_SIGNER_INFO* signer, bool defaultValue) {
    if (!signer) throw GetZELActionAuthorizationFailed();
    bool truth = defaultValue;
    if (!BooleanOf(Crypto().PKCS7_get_signed_attribute(signer, ZELActionAuthorizationNID()), truth))
        return defaultValue;
    return truth;
}

void CheckZELActionAuthorization(PKCS7_SIGNER_INFO* signer, bool required) {
    RegisterExceptionCopier<ActionAuthorizationDenied>();
    if (!GetZELActionAuthorization(signer, !required)) throw ActionAuthorizationDenied();
}
