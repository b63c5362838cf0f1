// Makers of hash values: from the finished digest of a digest BIO, and from hexadecimal text.
// The Try forms return an empty NullOr instead of throwing.
#pragma once

#include "foundation/core/containers/NullOr.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/formats/hashing/OpenSSLHashValue.h"
#include "foundation/io/cryptoseam/CryptoTypes.h"

#include <cstdint>

// The value for the algorithm whose digest is read out of the digest BIO (BIO_gets, finishing the
// digest), up to 64 bytes. Throws OpenSSLBadHashValueAlgorithm for an algorithm outside the
// table and BIOReadFailed when the library gives no digest.
OpenSSLHashValue MakeOpenSSLHashValue(BIO* bio, std::int32_t algorithm);
// The same with the algorithm named (OpenSSLHashValue::GetAlgorithmByName).
OpenSSLHashValue MakeOpenSSLHashValue(BIO* bio, const UStringRef<UTF8>& name);

// The value whose bytes the hexadecimal text gives, decoded in one step into 64 bytes: digits
// after the 128th are not looked at, except that the 129th must still be a hex digit (the
// decoder takes it as the start of a pair), and a final unpaired digit is dropped. Throws
// InvalidHexDigit for a byte that is not a hex digit, OpenSSLBadHashValueAlgorithm for an
// algorithm outside the table.
OpenSSLHashValue MakeOpenSSLHashValueFromHex(const UStringRef<UTF8>& hexText,
                                             std::int32_t algorithm);
OpenSSLHashValue MakeOpenSSLHashValueFromHex(const UStringRef<UTF8>& hexText,
                                             const UStringRef<UTF8>& name);

// The same, or null when the maker throws anything.
NullOr<OpenSSLHashValue> TryMakeOpenSSLHashValueFromHex(const UStringRef<UTF8>& hexText,
                                                        std::int32_t algorithm);
NullOr<OpenSSLHashValue> TryMakeOpenSSLHashValueFromHex(const UStringRef<UTF8>& hexText,
                                                        const UStringRef<UTF8>& name);
