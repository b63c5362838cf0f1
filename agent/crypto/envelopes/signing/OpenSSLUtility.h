// The operations on a SignedData that signing needs beyond the signer infos: adding one signer
// info signed over the standard attributes, and writing the object's DER in Base64 lines.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/formats/hashing/OpenSSLHashValue.h"
#include "foundation/io/cryptoseam/CryptoTypes.h"
#include "foundation/text/streams/DataReceiver.h"

namespace OpenSSLUtility {

// Adds a signer info of the certificate and key to `p7`, signed with `digest` over the content
// type data, the current time and `contentDigest`, and the intended site when `intendedSite` is
// not empty.
void AddSignerInfo(PKCS7* p7, X509* certificate, EVP_PKEY* key,
                   const OpenSSLHashValue& contentDigest, const EVP_MD* digest,
                   const UStringRef<UTF8>& intendedSite);

// Writes the DER of `p7` in Base64 to `output` (neither started nor ended): lines of 64
// characters, each ended by one line feed, the last one too.
void WriteBase64(DataReceiver& output, PKCS7* p7);

} // namespace OpenSSLUtility
