// The digests of relevance strings: "md5", "sha1" and the SHA-2 family ("sha224", "sha256",
// "sha384", "sha512", each also under its "sha2_" name). A string's UTF-8 bytes are hashed as
// they are, by the crypto interface of the current inspector context, and the digest comes back
// as lower-case hexadecimal text.
#pragma once

#include "foundation/formats/hashing/HashAlgorithm.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/engine/templates/RegistrationBasics.h"

// The digest of the text's bytes. NoInspectorContext when the current context has no crypto
// interface; the interface's failures pass through (InvalidHashFipsAlgorithm for MD5 in FIPS
// mode, an interruption of the evaluation).
inspector_string HashOfString(const inspector_string& text, HashAlgorithm::Type algorithm);

inspector_string StringMD5(Of, const inspector_string& text);
inspector_string StringSHA1(Of, const inspector_string& text);
inspector_string StringSHA224(Of, const inspector_string& text);
inspector_string StringSHA256(Of, const inspector_string& text);
inspector_string StringSHA384(Of, const inspector_string& text);
inspector_string StringSHA512(Of, const inspector_string& text);
