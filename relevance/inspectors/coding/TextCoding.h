// Base64 and percent coding of relevance strings. Both code bytes, so text is first put into a
// character set: Base64 uses the local character set of the machine (a character it cannot hold
// becomes its substitute character, never an error), percent coding the content exchange
// character set of the deployment (a character it cannot hold is an error, CharacterSetResult).
// Binary strings are percent-encoded byte for byte.
#pragma once

#include "relevance/engine/registry/InspectorString.h"
#include "relevance/types/binary/BinaryString.h"

// The Base64 text (padded with "=", no line breaks) of the string's bytes in the local set.
inspector_string Base64Encoded(const inspector_string& text);
// The text whose bytes in the local set the Base64 string encodes. Bytes outside the Base64
// alphabet are skipped and bits that make no whole byte dropped; bytes that are no text in the
// local set become its substitute character. Never fails.
inspector_string Base64Decoded(const inspector_string& text);

// The string's bytes in the content exchange set with every byte but printable ASCII (blank to
// "~") and every "%" written as "%" and two lowercase hex digits.
inspector_string PercentEncoded(const inspector_string& text);
// A string of pure ASCII with each "%" and two hex digits (either case) turned into its byte, the
// bytes read as text in the content exchange set. A "%" without two hex digits stays as it is.
// Text holding any non-ASCII character comes back unchanged.
inspector_string PercentDecoded(const inspector_string& text);
// The bytes with every byte but ASCII letters, digits, "-", ".", "_" and "~" escaped.
inspector_string PercentEncodedBinary(const binary_string& bytes);
