// PEM texts of certificates and private keys held in memory: each is written through a writing
// BIO into a string, or read through a read-only memory BIO over the caller's bytes. Private keys
// are written as unencrypted PKCS#8 and read with an empty pass phrase.
#pragma once

#include "agent/crypto/keys/Keys.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/io/cryptoseam/AutoX509.h"

#include <string>

// Throw OpenSSLNotInitialized before the crypto set-up, then the failure of the write or read
// (PEMWriteX509Failed, PEMReadX509Failed).
std::string PEMWriteX509String(X509* certificate);
AutoX509 PEMReadX509String(ConstData text);
// WritePrivateKeyFailed; ReadPrivateKeyFailed (a key that needs a pass phrase among them).
std::string WritePrivateKeyString(EVP_PKEY* key);
AutoEVP_PKEY ReadPrivateKeyString(ConstData text);
