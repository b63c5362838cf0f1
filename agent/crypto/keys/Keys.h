// Keys: the crypto library's EVP_PKEY objects held by AutoEVP_PKEY, and the few operations the
// system needs on them: an empty key, an RSA key pair, the public key of a certificate, private
// keys read and written as PEM with an optional pass phrase (always written as PKCS#8), public
// keys as PEM SubjectPublicKeyInfo, and a private key duplicated through its DER encoding.
//
// Every function reads from or writes to a BIO (AutoBIO.h), so the same calls serve files,
// strings and memory. Raw pointers are used, never taken over.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/io/cryptoseam/CryptoOwner.h"
#include "foundation/io/cryptoseam/CryptoTypes.h"

// Frees the key (EVP_PKEY_free); nothing for null.
void DisposeEVP_PKEY(EVP_PKEY* key) noexcept;

class AutoEVP_PKEY : public CryptoOwner<EVP_PKEY, DisposeEVP_PKEY> {
public:
    using CryptoOwner::CryptoOwner;
};

// EVP_PKEY_new. Throws CreateEmptyPublicKeyFailed.
AutoEVP_PKEY CreateEmptyPublicKey();
// A new RSA key pair of `bits` bits with the public exponent 65537. Throws
// CreateEmptyPublicKeyFailed and CreatePrivateKeyFailed.
AutoEVP_PKEY CreatePrivateKey(unsigned long bits);
// The certificate's public key; null, without an exception, when it has none or the library
// cannot decode it.
AutoEVP_PKEY GetPublicKey(X509* certificate);

// The first PEM private key the BIO gives, opened with the pass phrase when it is encrypted (an
// unencrypted key is read whatever the phrase). Throws DisabledForFIPSReadFailed when the library
// runs in FIPS mode and refuses the key's form, else ReadPrivateKeyFailed (a wrong or missing
// phrase, one longer than the library's buffer, no key).
AutoEVP_PKEY ReadPrivateKey(BIO* bio, ConstData passPhrase);
AutoEVP_PKEY ReadPrivateKey(BIO* bio, const UStringRef<UTF8>& passPhrase);
// Writes the key as PKCS#8 PEM, encrypted with `cipher` and the phrase, or unencrypted when
// `cipher` is null. Throws WritePrivateKeyFailed.
void WritePrivateKey(BIO* bio, EVP_PKEY* key, const EVP_CIPHER* cipher,
                     const UStringRef<UTF8>& passPhrase);
// Throws PEMReadPublicKeyFailed.
AutoEVP_PKEY PEMReadPublicKey(BIO* bio);
// Throws PEMWritePublicKeyFailed.
void PEMWritePublicKey(BIO* bio, EVP_PKEY* key);
// An independent copy of the private key; null for null. Throws DuplicatePrivateKey_Failed.
AutoEVP_PKEY DuplicatePrivateKey(EVP_PKEY* key);

// The library's pass-phrase callback: `data` points to the phrase's ConstData. Copies the phrase
// without a terminator and returns its length, or returns 0 when it does not fit in `size`.
int PasswordCallback(char* buffer, int size, int rwflag, void* data);
