// Local-character-set texts of the package cache as relevance strings and back.
//
// Stored texts are decoded character by character in the process locale, so that bytes the
// locale cannot decode (any byte above 127 in the C locale a service runs in, a byte that is no
// UTF-8 in a UTF-8 locale) stand for U+FFFD each instead of failing the whole text: a relevance
// string always holds well-formed UTF-8.
#include "relevance/inspectors/svr4/PackageText.h"

#include "foundation/text/transcoding/Transcoder.h"
#include "relevance/types/core/StringFunctions.h"

#include <algorithm>
#include <cwchar>
#include <vector>

namespace {

constexpr std::uint32_t replacementCharacter = 0xFFFD;

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char byte) { return static_cast<unsigned char>(byte) < 0x80; });
}

// Whether the C library's wide character is a Unicode scalar value.
bool IsScalarValue(wchar_t wide) {
    const auto code = static_cast<std::uint32_t>(wide);
    return code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
}

// The characters of `text` as the locale decodes them, U+FFFD for each byte that begins no
// character it can decode.
std::vector<std::uint32_t> DecodeLocal(std::string_view text) {
    std::vector<std::uint32_t> decoded;
    decoded.reserve(text.size());
    std::mbstate_t state{};
    for (std::size_t at = 0; at < text.size();) {
        wchar_t wide = 0;
        const std::size_t used = std::mbrtowc(&wide, text.data() + at, text.size() - at, &state);
        if (used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2)) {
            decoded.push_back(replacementCharacter);
            state = std::mbstate_t{};
            ++at;
            continue;
        }
        decoded.push_back(IsScalarValue(wide) ? static_cast<std::uint32_t>(wide)
                                              : replacementCharacter);
        at += std::max<std::size_t>(used, 1); // 0 for a NUL byte
    }
    return decoded;
}

} // namespace

inspector_string LocalText(std::string_view text) {
    if (IsAscii(text)) return AsPlainInspectorString(ConstData(text.data(), text.size()));
    const std::vector<std::uint32_t> decoded = DecodeLocal(text);
    return InspectorStringOver(
        Transcode<UTF8, UTF32>(UStringRef<UTF32>(decoded.data(), decoded.data() + decoded.size())));
}

std::string LocalIndex(const inspector_string& index) {
    const AutoUString<Local8Bit> local = Transcode<Local8Bit, UTF8>(index.Text());
    return std::string(local.begin(), local.end());
}
