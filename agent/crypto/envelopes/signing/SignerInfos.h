// PKCS#7 signer infos: made for a certificate, key and digest, signed over a stack of signed
// attributes, and written and read in DER. Every failing library call throws the class named
// after the operation.
#pragma once

#include "agent/crypto/envelopes/signing/AttributeStacks.h"
#include "agent/crypto/pkcs7/PKCS7SignerInfo.h"
#include "foundation/core/bytes/Buffer.h"
#include "foundation/io/cryptoseam/CryptoTypes.h"
#include "foundation/io/cryptoseam/OpenSSLError.h"

class CreatePKCS7_SIGNER_INFOFailed : public OpenSSLError {};
class SetSignerInfoFailed : public OpenSSLError {};
class PKCS7SignerInfoWrittenSizeBoundFailed : public OpenSSLError {};
class WritePKCS7SignerInfoFailed : public OpenSSLError {};
class ReadPKCS7SignerInfoFailed : public OpenSSLError {};

// A new, empty signer info.
AutoPKCS7SignerInfo CreatePKCS7_SIGNER_INFO();
// Checks that the key belongs to the certificate (CertificateDoesNotMatchPrivateKey otherwise),
// then fills in the certificate's issuer and serial number, the digest algorithm and the
// signature algorithm of the key.
void SetSignerInfo(PKCS7_SIGNER_INFO* info, X509* certificate, EVP_PKEY* key, const EVP_MD* digest);
AutoPKCS7SignerInfo CreateSignerInfo(X509* certificate, EVP_PKEY* key, const EVP_MD* digest);
// A signer info whose signed attributes are `attributes` (taken over) and whose signature is the
// key's signature of their encoding under `digest`.
AutoPKCS7SignerInfo SignAttributeStack(AutoX509AttributeStack attributes, X509* certificate,
                                       EVP_PKEY* key, const EVP_MD* digest);

// The length of the signer info's DER encoding.
unsigned long PKCS7SignerInfoWrittenSizeBound(PKCS7_SIGNER_INFO* info);
// Writes the DER at the buffer's cursor and advances it; the room must hold the bound.
void WritePKCS7SignerInfo(Buffer& out, PKCS7_SIGNER_INFO* info);
// Decodes one DER signer info from the front of `in` and moves `in` past it.
AutoPKCS7SignerInfo ReadPKCS7SignerInfo(ConstBuffer& in);
