// Signer infos through the crypto library.
#include "agent/crypto/envelopes/signing/SignerInfos.h"

#include "agent/crypto/asn1/ASN1Values.h"
#include "agent/crypto/certificates/Certificates.h"
#include "agent/crypto/pkcs7/PKCS7Objects.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/formats/hashing/SignedHash.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/cryptoseam/ExpandableBuffer.h"

AutoPKCS7SignerInfo CreatePKCS7_SIGNER_INFO() {
    AutoPKCS7SignerInfo info(Crypto().PKCS7_SIGNER_INFO_new());
    if (!info.Get()) throw CreatePKCS7_SIGNER_INFOFailed();
    return info;
}

void SetSignerInfo(PKCS7_SIGNER_INFO* info, X509* certificate, EVP_PKEY* key,
                   const EVP_MD* digest) {
    CheckCertificateMatchesPrivateKey(certificate, key);
    if (Crypto().PKCS7_SIGNER_INFO_set(info, certificate, key, digest) != 1)
        throw SetSignerInfoFailed();
}

AutoPKCS7SignerInfo CreateSignerInfo(X509* certificate, EVP_PKEY* key, const EVP_MD* digest) {
    AutoPKCS7SignerInfo info = CreatePKCS7_SIGNER_INFO();
    SetSignerInfo(info.Get(), certificate, key, digest);
    return info;
}

AutoPKCS7SignerInfo SignAttributeStack(AutoX509AttributeStack attributes, X509* certificate,
                                       EVP_PKEY* key, const EVP_MD* digest) {
    ExpandableBuffer<2048> encoding;
    encoding.ExpandTo(
        static_cast<std::uint32_t>(X509AttributeStackWrittenSizeBound(attributes.Get())));
    WriteX509AttributeStack(encoding, attributes.Get());
    ExpandableBuffer<2048> signature;
    signature.ExpandTo(static_cast<std::uint32_t>(MaximumSignedHashSize(key)));
    MakeSignedHash(signature, encoding.Filled(), digest, key);
    AutoPKCS7SignerInfo info = CreateSignerInfo(certificate, key, digest);
    PKCS7_SIGNER_INFO* signer = info.Get();
    DisposeX509AttributeStack(signer->auth_attr);
    signer->auth_attr = attributes.Release();
    SetOctetString(signer->enc_digest, signature.Filled());
    return info;
}

unsigned long PKCS7SignerInfoWrittenSizeBound(PKCS7_SIGNER_INFO* info) {
    const int length = Crypto().i2d_PKCS7_SIGNER_INFO(info, nullptr);
    if (length < 0) throw PKCS7SignerInfoWrittenSizeBoundFailed();
    return static_cast<unsigned long>(length);
}

void WritePKCS7SignerInfo(Buffer& out, PKCS7_SIGNER_INFO* info) {
    const unsigned long bound = PKCS7SignerInfoWrittenSizeBound(info);
    if (out.RoomSize() < bound) throw DataOverflow();
    unsigned char* cursor = out.Cursor();
    const int length = Crypto().i2d_PKCS7_SIGNER_INFO(info, &cursor);
    if (length < 0 || static_cast<unsigned long>(length) > bound)
        throw WritePKCS7SignerInfoFailed();
    out.Advance(static_cast<std::uint32_t>(length));
}

AutoPKCS7SignerInfo ReadPKCS7SignerInfo(ConstBuffer& in) {
    const unsigned char* cursor = in.Cursor();
    AutoPKCS7SignerInfo info(
        Crypto().d2i_PKCS7_SIGNER_INFO(nullptr, &cursor, static_cast<long>(in.Size())));
    if (!info.Get()) throw ReadPKCS7SignerInfoFailed();
    in.Skip(static_cast<std::uint32_t>(cursor - in.Cursor()));
    return info;
}
