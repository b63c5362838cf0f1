// The digest descriptors of the crypto library that the system uses, from the bound library.
// Each throws the load errors of Crypto() when the library cannot be bound.
#pragma once

#include "foundation/io/cryptoseam/CryptoTypes.h"

const EVP_MD* MD5();
const EVP_MD* SHA1();
const EVP_MD* SHA224();
const EVP_MD* SHA256();
const EVP_MD* SHA384();
const EVP_MD* SHA512();
