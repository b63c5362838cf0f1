// The coder of the client certificate version extension and its registration.
#include "agent/crypto/requests/ClientCertificateVersion.h"

#include "agent/crypto/asn1/ASN1Values.h"
#include "agent/crypto/certificates/ExtensionMethod.h"
#include "agent/crypto/identifiers/ObjectIdentifiers.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"

#include <mutex>

namespace {

void* NewInteger() {
    return Crypto().ASN1_INTEGER_new();
}
void FreeInteger(void* value) {
    Crypto().ASN1_INTEGER_free(static_cast<ASN1_INTEGER*>(value));
}
void* DecodeInteger(void* value, const unsigned char** in, long length) {
    return Crypto().d2i_ASN1_INTEGER(reinterpret_cast<ASN1_INTEGER**>(value), in, length);
}
int EncodeInteger(const void* value, unsigned char** out) {
    return Crypto().i2d_ASN1_INTEGER(static_cast<const ASN1_INTEGER*>(value), out);
}

v3_ext_method versionMethod = {
    0,       0,       nullptr, NewInteger, FreeInteger, DecodeInteger, EncodeInteger,
    nullptr, nullptr, nullptr, nullptr,    nullptr,     nullptr,       nullptr};

} // namespace

int ZELClientCertificateVersionExtension() {
    static std::once_flag registered;
    std::call_once(registered, [] {
        versionMethod.ext_nid = ZELClientCertificateVersionNID();
        RegisterX509ExtensionType(&versionMethod);
    });
    return versionMethod.ext_nid;
}

AutoX509Extension MakeZELClientCertificateVersionExtension() {
    AutoASN1Integer version = NewASN1Integer(1);
    return MakeX509Extension(ZELClientCertificateVersionExtension(), false, version.Get());
}

void AddZELClientCertificateVersionExtension(X509* certificate) {
    const AutoX509Extension extension = MakeZELClientCertificateVersionExtension();
    AddExtension(certificate, extension.Get());
}
