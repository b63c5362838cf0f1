// Byte strings of local text made from UTF-8 text and back.
#include "foundation/text/transcoding/LocalString.h"

// Sends UTF-8 strings of each holder type through one Transcode call into a std::string, and
// retags a std::string's bytes as Local8Bit for the way back.
template <>
std::string Convert<std::string, UStringRef<UTF8>>(const UStringRef<UTF8>& text) {
    const AutoUString<Local8Bit> local = Transcode<Local8Bit, UTF8>(text);
    // The explicit length keeps text after an embedded NUL.
    return std::string(local.begin(), local.SizeInUnits());
}

template <>
std::string Convert<std::string, AutoUString<UTF8>>(const AutoUString<UTF8>& text) {
    return Convert<std::string>(text.Ref());
}

template <>
std::string Convert<std::string, CopiedUString<UTF8>>(const CopiedUString<UTF8>& text) {
    return Convert<std::string>(text.Ref());
}

template <>
AutoUString<UTF8> Convert<AutoUString<UTF8>, std::string>(const std::string& text) {
    // In a UTF-8 locale the bytes are copied unchanged; otherwise they pass through UTF-32.
    return Transcode<UTF8, Local8Bit>(EncodingCast<UStringRef<Local8Bit>>(text));
}
