// The casts of a relevance "string" to "binary_string": its bytes in UTF-8, in host-order
// UTF-16, in the local code page and in the content exchange character set. None writes a
// byte-order mark or a terminator.
#pragma once

#include "relevance/engine/registry/InspectorString.h"
#include "relevance/types/binary/BinaryString.h"

// The view's UTF-8 bytes, unchanged ("binary_string", "utf8 binary_string").
binary_string AsBinaryString(const inspector_string& text);
binary_string AsBinaryUTF8String(const inspector_string& text);
// The text as UTF-16 units (surrogate pairs above U+FFFF), each written as two bytes in the
// host's byte order. Text that is not well-formed UTF-8 throws InvalidTextEncoding.
binary_string AsBinaryUTF16String(const inspector_string& text);
// The text in the local code page; the platform conversion's errors pass through.
binary_string AsBinaryLocalString(const inspector_string& text);
// The text in the content exchange character set; a character that set cannot hold throws the
// failed CharacterSetResult.
binary_string AsBinaryZqvString(const inspector_string& text);
