// Strings to and from test text for the html tests.
#pragma once

#include "relevance/engine/registry/InspectorString.h"
#include "relevance/inspectors/rope/Rope.h"

#include <cstdint>
#include <string>

namespace htmltest {

inline inspector_string Str(const std::string& text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    return UTF8ToInspectorString(UStringRef<UTF8>(bytes, bytes + text.size()));
}

inline std::string Text(const inspector_string& text) {
    return MakeString(text.Bytes());
}

inline std::string Text(const rope& text) {
    return Text(AsString(text));
}

} // namespace htmltest
