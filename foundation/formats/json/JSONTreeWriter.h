// Writing a JSON tree with a JSONWriter. The walk keeps its open containers on a heap stack, so a
// tree of any depth is written without recursion.
#pragma once

#include "foundation/formats/json/JSONValue.h"
#include "foundation/formats/json/JSONWriter.h"
#include "foundation/text/strings/AutoUString.h"

#include <functional>

// Writes the tree as one value: strings, integers, unsigned integers, booleans and null with the
// writer's operations of those kinds, floats in their shortest form, objects with their members
// in key order, arrays in element order. A handle without a node, at the root or anywhere inside,
// throws UnknownJSONType; a non-finite float throws JSONNumberNotFinite.
void WriteJSONTree(JSONWriter& writer, const SharingPtr<JSONValue>& tree);
// The same, with floats written down to the decimal position `floatTolerance` justifies.
void WriteJSONTree(JSONWriter& writer, const SharingPtr<JSONValue>& tree,
                   long double floatTolerance);

// How a tree walk writes a float value.
using JSONFloatWriter = std::function<void(JSONWriter&, long double)>;
// The walk behind both: the tree rooted at `root` (null throws UnknownJSONType), with every float
// written by `writeFloat` (typed JSON writes floats so that they read back as floats).
void WriteJSONTree(JSONWriter& writer, const JSONValue* root, const JSONFloatWriter& writeFloat);

// The tree as one compact JSON document.
AutoUString<UTF8> JSONTreeToText(const SharingPtr<JSONValue>& tree);
