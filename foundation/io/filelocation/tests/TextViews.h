// Views of test strings as the file-location classes take them (UTF-8 or binary names and
// paths), and the bytes of what they give back, for the file-location tests.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/strings/AutoUString.h"

#include <cstdint>
#include <string>

namespace filelocationtest {

inline UStringRef<UTF8> U(const std::string& text) {
    return EncodingCast<UStringRef<UTF8>>(text);
}

inline UStringRef<Binary8Bit> B(const std::string& bytes) {
    auto begin = reinterpret_cast<const std::uint8_t*>(bytes.data());
    return UStringRef<Binary8Bit>(begin, begin + bytes.size());
}

template <class E>
std::string Text(UStringRef<E> text) {
    return std::string(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits());
}

inline std::string Text(const AutoUString<UTF8>& text) {
    return Text(text.Ref());
}

} // namespace filelocationtest
