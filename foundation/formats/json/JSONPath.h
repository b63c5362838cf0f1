// JSON paths: a small language that selects one value inside a JSON tree, in the style of the
// usual dollar-rooted paths. "$" is the root; a member follows as ".name" (the bytes up to the
// next '.' or '[', taken as they stand) or as "['name']" (a JSON string body between single
// quotes, where \' stands for a quote); an array element follows as "[index]". Blanks (SPACE only)
// may surround the content of brackets. There are no wildcards, slices, filters or recursive
// descent, and the result is the selected node itself, never a copy.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/core/threads/SharingPtr.h"
#include "foundation/formats/json/JSONValue.h"

#include <cstdint>

// The value that `path` selects in the tree under `root`. Throws InvalidJSONPath for a malformed
// path and for a missing member or element; JSONTypeMismatch for a member step on a node that is
// not an object or an index step on one that is not an array; NotANumeral or NumeralTooLarge for
// an index that is not a plain 32-bit decimal; InvalidJSON for a quoted key that is not a valid
// JSON string body.
SharingPtr<JSONValue> ParseJSONPath(const UStringRef<UTF8>& path, SharingPtr<JSONValue> root);

// The member of the object `value` whose key has exactly the bytes of `key`. JSONTypeMismatch
// when `value` is not an object, InvalidJSONPath when there is no such member.
SharingPtr<JSONValue> FindJSONFromKey(const JSONString& key, SharingPtr<JSONValue> value);

// The element at the 0-based `index` of the array `value`. JSONTypeMismatch when `value` is not an
// array, InvalidJSONPath when `index` is not below its length.
SharingPtr<JSONValue> FindJSONFromArrayIndex(std::uint32_t index, SharingPtr<JSONValue> value);
