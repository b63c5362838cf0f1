// Fields of a crypto-library certificate that need more than one library call to read.
#pragma once

#include "foundation/io/cryptoseam/CryptoTypes.h"
#include "foundation/formats/hashing/OpenSSLHashValue.h"

// The version as people count it: the encoded field plus 1 (1 when the field is absent, 3 for
// a version 3 certificate).
long GetVersion(X509* certificate);
// The SHA-1 digest of the certificate's encoding, with the SHA-1 algorithm. Throws
// CertificateDataError when the library cannot make it.
OpenSSLHashValue SHA1Hash(X509* certificate);
