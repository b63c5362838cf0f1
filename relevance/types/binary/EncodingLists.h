// Whether a byte string is valid text in one of a list of named encodings, and its text in the
// first encoding of the list that fits. A list is encoding names separated by ";", each trimmed of
// ASCII white space; empty names are skipped and the others tried in the order written. "UTF-8"
// and "UTF8" (in any case) mean UTF-8, checked by validation; any other name is opened as a
// character set and the bytes converted from it, stopping at the first invalid character. A name
// that cannot be opened (unknown, longer than 48 bytes) does not fit.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/types/binary/BinaryString.h"
#include "relevance/types/core/Boolean.h"

// Whether `name` is "UTF-8" or "UTF8", ignoring ASCII case.
bool IsUTF8Encoding(const UStringRef<UTF8>& name);

// Whether the bytes fit one name of the list ("representable in").
boolean TestMultiEncoding(const inspector_string& names, const binary_string& bytes);
// The bytes as text in the first name of the list that fits ("representation in");
// UnrepresentableBinaryString when none does.
inspector_string TranscodingMulti(const inspector_string& names, const binary_string& bytes);

// The same for one name. TestEncoding is false for an empty name or one that contains ";".
// Transcoding throws UnrepresentableBinaryStringEncoding for such a name, passes on the
// UnrepresentableBinaryStringU8 of bytes that are not UTF-8 under a UTF-8 name, and throws
// UnrepresentableBinaryString when the bytes do not convert from another name.
boolean TestEncoding(const inspector_string& name, const binary_string& bytes);
inspector_string Transcoding(const inspector_string& name, const binary_string& bytes);
