// EncryptionCredentials: a certificate and its private key held in memory, either of which may be
// empty. The server configuration holds one; the key is freed before the certificate.
#pragma once

#include "agent/crypto/keys/Keys.h"
#include "foundation/io/cryptoseam/AutoX509.h"

struct EncryptionCredentials {
    AutoX509 certificate;
    AutoEVP_PKEY privateKey;
};
