// Byte-for-byte conversions between relevance strings and std::string.
#include "relevance/inspectors/system/InspectorText.h"

#include <cstdint>

inspector_string UTF8String(const std::string& utf8) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(utf8.data());
    return UTF8ToInspectorString(UStringRef<UTF8>(bytes, bytes + utf8.size()));
}

std::string UTF8Bytes(const inspector_string& text) {
    return std::string(reinterpret_cast<const char*>(text.begin()),
                       reinterpret_cast<const char*>(text.End()));
}
