// The two CRL extension types, registered with old-style coder functions in the library's
// extension method record.
#include "agent/crypto/extensions/ProductExtensions.h"

#include "agent/crypto/certificates/ExtensionMethod.h"
#include "agent/crypto/crls/RevocationLists.h"
#include "agent/crypto/identifiers/ObjectIdentifiers.h"
#include "foundation/io/cryptoseam/CryptoASN1Sets.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"

#include <mutex>

namespace {

constexpr int certificateSetTag = 1;
constexpr int certificateSetClass = 0x80;

void FreeCertificate(void* certificate) {
    Crypto().X509_free(static_cast<X509*>(certificate));
}
void* DecodeCertificate(void** certificate, const unsigned char** in, long length) {
    return Crypto().d2i_X509(reinterpret_cast<X509**>(certificate), in, length);
}
int EncodeCertificate(const void* certificate, unsigned char** out) {
    return Crypto().i2d_X509(static_cast<const X509*>(certificate), out);
}

void* NewCertificateSet() {
    return Crypto().sk_new_null();
}
void FreeCertificateSet(void* certificates) {
    DisposeX509Stack(static_cast<stack_st_X509*>(certificates));
}
void* DecodeCertificateSet(void*, const unsigned char** in, long length) {
    return Crypto().d2i_ASN1_SET(nullptr, in, length, DecodeCertificate, FreeCertificate,
                                 certificateSetTag, certificateSetClass);
}
int EncodeCertificateSet(const void* certificates, unsigned char** out) {
    return Crypto().i2d_ASN1_SET(static_cast<OPENSSL_STACK*>(const_cast<void*>(certificates)), out,
                                 EncodeCertificate, certificateSetTag, certificateSetClass,
                                 cryptoASN1IsSet);
}

void* DecodeRevocationInfo(void*, const unsigned char** in, long length) {
    return d2i_X509_CRL_INFO_function(nullptr, in, length);
}

v3_ext_method supportingCertificatesMethod = {0,
                                              0,
                                              nullptr,
                                              NewCertificateSet,
                                              FreeCertificateSet,
                                              DecodeCertificateSet,
                                              EncodeCertificateSet,
                                              nullptr,
                                              nullptr,
                                              nullptr,
                                              nullptr,
                                              nullptr,
                                              nullptr,
                                              nullptr};
v3_ext_method indirectRevocationMethod = {0,
                                          0,
                                          nullptr,
                                          X509_CRL_INFO_new_function,
                                          X509_CRL_INFO_free_function,
                                          DecodeRevocationInfo,
                                          i2d_X509_CRL_INFO_function,
                                          nullptr,
                                          nullptr,
                                          nullptr,
                                          nullptr,
                                          nullptr,
                                          nullptr,
                                          nullptr};

// The method's NID, registering it the first time; a failed registration leaves the flag unset,
// so the next call tries again.
int RegisteredExtension(v3_ext_method& method, std::once_flag& registered, int (*nid)()) {
    std::call_once(registered, [&] {
        method.ext_nid = nid();
        RegisterX509ExtensionType(&method);
    });
    return method.ext_nid;
}

} // namespace

int SupportingCertificatesExtension() {
    static std::once_flag registered;
    return RegisteredExtension(supportingCertificatesMethod, registered,
                               TarnelSupportingCertificatesNID);
}

AutoX509Extension MakeSupportingCertificatesExtension(stack_st_X509* certificates) {
    return MakeX509Extension(SupportingCertificatesExtension(), false, certificates);
}

void AddSupportingCertificatesExtension(X509_CRL* crl, stack_st_X509* certificates) {
    AddExtension(crl, MakeSupportingCertificatesExtension(certificates).Get());
}

void DeleteSupportingCertificates(X509_CRL* crl) {
    DeleteExtensionsByNID(crl, SupportingCertificatesExtension());
}

AutoX509Stack GetSupportingCertificates(X509_CRL* crl) {
    if (!crl) throw GetCRLSupportingCertificatesFailed();
    return AutoX509Stack(static_cast<stack_st_X509*>(
        Crypto().X509_CRL_get_ext_d2i(crl, SupportingCertificatesExtension(), nullptr, nullptr)));
}

int ZELIndirectRevocationExtension() {
    static std::once_flag registered;
    return RegisteredExtension(indirectRevocationMethod, registered, ZELIndirectRevocationNID);
}

AutoX509Extension MakeZELIndirectRevocationExtension(X509_CRL_INFO* info) {
    return MakeX509Extension(ZELIndirectRevocationExtension(), false, info);
}

void AddZELIndirectRevocationExtension(X509_CRL* crl, X509_CRL_INFO* info) {
    AddExtension(crl, MakeZELIndirectRevocationExtension(info).Get());
}

void DeleteZELIndirectRevocationExtensions(X509_CRL* crl) {
    DeleteExtensionsByNID(crl, ZELIndirectRevocationExtension());
}

AutoX509_CRL_INFO GetFirstZELIndirectRevocation(X509_CRL* crl, int& position) {
    position = -1;
    return GetNextZELIndirectRevocation(crl, position);
}

AutoX509_CRL_INFO GetNextZELIndirectRevocation(X509_CRL* crl, int& position) {
    if (!crl) throw GetZELIndirectRevocationFailed();
    return AutoX509_CRL_INFO(static_cast<X509_CRL_INFO*>(
        Crypto().X509_CRL_get_ext_d2i(crl, ZELIndirectRevocationExtension(), nullptr, &position)));
}
