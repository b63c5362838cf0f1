// The form of a download's hash value: the hexadecimal digits of one digest of its algorithm.
// Hash values arrive from action scripts, relevance and relays, and the agent makes file names,
// work names and relay URLs from them; only a value of this form may name anything.
#pragma once

#include <cstddef>
#include <string_view>

// The number of hexadecimal digits of a digest of `algorithm` (any name the digest table knows,
// letter case ignored: 32 for md5, 40 for sha1, 64 for sha256 ...); 0 for another name.
std::size_t DigestHexDigits(std::string_view algorithm);

// Whether `value` is exactly the hexadecimal text (digits of either case) of a digest of
// `algorithm`. False for an algorithm the digest table does not know.
bool IsHashValueOfItsDigest(std::string_view algorithm, std::string_view value);
