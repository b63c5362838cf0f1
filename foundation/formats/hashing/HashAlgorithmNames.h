// The six digest algorithms the system accepts anywhere, by crypto-library object number (NID)
// and by name:
//
//     MD5 4 "md5", SHA-1 64 "sha1", SHA-224 675 "sha224", SHA-256 672 "sha256",
//     SHA-384 673 "sha384", SHA-512 674 "sha512"
//
// NID 0 means no algorithm.
#pragma once

#include "foundation/core/textview/UStringRef.h"

#include <cstdint>

inline constexpr std::int32_t nidMD5 = 4;
inline constexpr std::int32_t nidSHA1 = 64;
inline constexpr std::int32_t nidSHA224 = 675;
inline constexpr std::int32_t nidSHA256 = 672;
inline constexpr std::int32_t nidSHA384 = 673;
inline constexpr std::int32_t nidSHA512 = 674;

// The NID of a name, 0 when the name is not recognised. Letter case is ignored; one "pgp-" or
// "rsa-" prefix is dropped; "sha" may be followed by "-" ("SHA-256", "rsa-sha1"). Never throws.
std::int32_t LookupHashAlgorithmNID(const UStringRef<UTF8>& name);
// The canonical name of a NID of the table; any other NID throws InvalidHashAlgorithmNID.
UStringRef<UTF8> LookupHashAlgorithmName(std::int32_t nid);
// Whether LookupHashAlgorithmName accepts the NID. Never throws.
bool IsValidHashAlgorithmNID(std::int32_t nid);
// Whether LookupHashAlgorithmNID recognises the name. Never throws.
bool IsValidHashAlgorithmName(const UStringRef<UTF8>& name);
