// Revocation list files that sites deliver: an ordinary list file holds one PEM CRL; the
// computers-revoked list holds one DER CRL. A broken ordinary file is the caller's error; a
// missing or broken computers-revoked list only means that no computer is known to be revoked.
#pragma once

#include "agent/crypto/crls/RevocationLists.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/io/cryptoseam/OpenSSLError.h"
#include "foundation/io/filelocation/FileLocation.h"

// The file holds no readable PEM CRL.
class ReadCRLFile_Failed : public OpenSSLError {};

// The file's first PEM CRL (text before it is skipped). An unopenable file throws the file BIO's
// error; no CRL throws ReadCRLFile_Failed.
AutoX509_CRL ReadCRLFile(const FileLocation& location);

// The DER CRL of the file, or an empty CRL: silently when the file is absent or larger than
// 4294967295 bytes; after calling `log` (when not null) with "Failed to read the
// ComputersRevoked.crl." when it cannot be read or decoded. Throws only what `log` throws.
AutoX509_CRL ReadComputersRevokedCRLFile(const FileLocation& location,
                                         void (*log)(const UStringRef<UTF8>&));
