// The owner of one PKCS#7 signer info. A function that takes an AutoPKCS7SignerInfo by value takes
// over the signer info it holds (AddSigner hands it to the signed object on success).
#pragma once

#include "foundation/io/cryptoseam/CryptoOwner.h"
#include "foundation/io/cryptoseam/CryptoTypes.h"

// Frees the signer info (PKCS7_SIGNER_INFO_free); nothing for null.
void DisposePKCS7SignerInfo(PKCS7_SIGNER_INFO* signer) noexcept;

class AutoPKCS7SignerInfo : public CryptoOwner<PKCS7_SIGNER_INFO, DisposePKCS7SignerInfo> {
public:
    using CryptoOwner::CryptoOwner;
};
