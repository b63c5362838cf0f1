// Helpers shared by the JSON tests: views of standard strings, and the texts of views.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/formats/json/JSONValue.h"
#include "foundation/formats/json/ParseJSONToTree.h"

#include <cstddef>
#include <string>

// A nesting depth at which any recursion over the levels (several call frames a level) would
// overrun the 8 MiB call stack of the test threads.
constexpr std::size_t kBeyondTheStack = 50000;

inline UStringRef<UTF8> View(const std::string& text) {
    return EncodingCast<UStringRef<UTF8>>(text);
}

inline std::string Str(UStringRef<UTF8> text) {
    return std::string(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits());
}

inline SharingPtr<JSONValue> Parse(const std::string& text) {
    return ParseJSONToTree(View(text));
}
