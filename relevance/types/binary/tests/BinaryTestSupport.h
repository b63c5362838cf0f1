// Helpers shared by the byte-string tests: values from standard strings and their bytes read
// back; result storage and locale pins come from the shared test support.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/types/binary/BinaryString.h"
#include "relevance/types/core/StringFunctions.h"
#include "testing/ResultSlot.h"
#include "testing/ScopedLocale.h"

#include <string>
#include <string_view>

inline binary_string Binary(std::string_view bytes) {
    auto begin = reinterpret_cast<const std::uint8_t*>(bytes.data());
    return binary_string(UStringRef<Binary8Bit>(begin, begin + bytes.size()));
}

// A string holding exactly these bytes (not normalised).
inline inspector_string Str(std::string_view bytes) {
    return AsPlainInspectorString(ConstData(bytes));
}

inline std::string BytesOf(const binary_string& value) {
    return std::string(reinterpret_cast<const char*>(value.Bytes().begin()), value.Length());
}

inline std::string BytesOf(const inspector_string& text) {
    return std::string(reinterpret_cast<const char*>(text.begin()), text.Bytes().Size());
}

using Testing::ResultSlot;
