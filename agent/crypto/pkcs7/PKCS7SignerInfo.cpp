// The signer-info owner's release through the crypto library.
#include "agent/crypto/pkcs7/PKCS7SignerInfo.h"

#include "foundation/io/cryptoseam/CryptoBinding.h"

void DisposePKCS7SignerInfo(PKCS7_SIGNER_INFO* signer) noexcept {
    if (signer) Crypto().PKCS7_SIGNER_INFO_free(signer);
}
