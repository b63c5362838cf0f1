// Conversions between standard strings and the text views and URLs of the URL tests.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/formats/url/URL.h"
#include "foundation/formats/url/URLEncodedData.h"
#include "foundation/formats/url/URLPath.h"

#include <string>

namespace URLTestText {

inline UStringRef<UTF8> Ref(const std::string& text) {
    return EncodingCast<UStringRef<UTF8>>(text);
}
inline std::string Str(const UStringRef<UTF8>& text) {
    return EncodingCast<std::string>(text);
}
inline std::string Str(const URL& url) {
    return Str(url.UText());
}
inline std::string Str(const URLEncodedData& data) {
    return Str(data.UText());
}
inline std::string Str(const URLPath& path) {
    return Str(path.UText());
}
inline std::string Str(const CopiedURLPath& path) {
    return Str(path.UText());
}
inline URL MakeURL(const std::string& text) {
    return URL(Ref(text));
}

} // namespace URLTestText
