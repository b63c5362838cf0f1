// Local text to UTF-8 for inspector values, with its fallbacks, and back.
#include "foundation/io/system/LocalText.h"

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/io/filelocation/UnixFileNameText.h"
#include "foundation/text/charset/EncodingValidation.h"

#include <cstdint>

CopiedUString<UTF8> LocalBytesAsUTF8(const char* bytes, std::size_t length) {
    try {
        CopiedUString<UTF8> text(
            UnixPlatform::FileNameToUTF8(UStringRef<Local8Bit>(bytes, bytes + length)).Ref());
        // In a UTF-8 locale the bytes are copied unchecked.
        if (ValidateEncoding(text.Ref()).IsSuccess()) return text;
    } catch (const DebuggableException&) {
    }
    const auto* units = reinterpret_cast<const std::uint8_t*>(bytes);
    const UStringRef<UTF8> asUTF8(units, units + length);
    if (ValidateEncoding(asUTF8).IsSuccess()) return CopiedUString<UTF8>(asUTF8);
    CopiedUString<UTF8> text;
    for (std::size_t i = 0; i < length; ++i) {
        if (units[i] < 0x80)
            text += units[i];
        else
            text += U8("\xEF\xBF\xBD");
    }
    return text;
}

std::string UTF8AsLocalBytes(std::string_view utf8) {
    const auto* units = reinterpret_cast<const std::uint8_t*>(utf8.data());
    try {
        const AutoUString<Local8Bit> local =
            UnixPlatform::FileNameToLocal8Bit(UStringRef<UTF8>(units, units + utf8.size()));
        return std::string(reinterpret_cast<const char*>(local.begin()), local.SizeInUnits());
    } catch (const DebuggableException&) {
        return std::string(utf8);
    }
}
