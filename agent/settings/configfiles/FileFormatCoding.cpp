// The percent coding of values in the configuration and password files.
#include "agent/settings/configfiles/FileFormatCoding.h"

#include <vector>

namespace {

bool NeedsCoding(unsigned char byte) {
    return byte <= 0x20 || byte == '"' || byte == '%' || byte >= 0x80;
}

} // namespace

int IsHexDigit(unsigned char byte) {
    if (byte >= '0' && byte <= '9') return byte - '0';
    if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
    if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
    return -1;
}

int EncodeToFileFormat(std::string_view text, char* buffer, std::size_t size) {
    if (!buffer || size < 4) return 0;
    const std::size_t room = size - 4;
    std::size_t out = 0;
    auto put = [&](char byte) {
        if (out >= room) return false;
        buffer[out++] = byte;
        return true;
    };
    if (text.empty()) {
        if (!put('"') || !put('"')) return 0;
    }
    static constexpr char hex[] = "0123456789ABCDEF";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (!NeedsCoding(byte)) {
            if (!put(c)) return 0;
            continue;
        }
        if (!put('%') || !put(hex[byte >> 4]) || !put(hex[byte & 0x0F])) return 0;
    }
    buffer[out] = '\0';
    return 1;
}

int DecodeFromFileFormat(std::string_view text, char* buffer, std::size_t size,
                         std::size_t* length) {
    if (!text.data() || !buffer || size == 0) return 0;
    std::size_t out = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char byte = text[i];
        if (byte == '%') {
            if (i + 2 >= text.size()) return 0;
            const int high = IsHexDigit(static_cast<unsigned char>(text[i + 1]));
            const int low = IsHexDigit(static_cast<unsigned char>(text[i + 2]));
            if (high < 0 || low < 0) return 0;
            byte = static_cast<char>(high * 16 + low);
            i += 2;
        }
        if (out >= size - 1) return 0;
        buffer[out++] = byte;
    }
    buffer[out] = '\0';
    if (length) *length = out;
    return 1;
}

std::optional<std::string> EncodeValueForFile(std::string_view text) {
    std::vector<char> buffer(cFileFormatBufferSize);
    if (!EncodeToFileFormat(text, buffer.data(), buffer.size())) return std::nullopt;
    return std::string(buffer.data());
}

std::optional<std::string> DecodeValueFromFile(std::string_view text) {
    std::vector<char> buffer(cFileFormatBufferSize);
    std::size_t length = 0;
    if (!DecodeFromFileFormat(text, buffer.data(), buffer.size(), &length)) return std::nullopt;
    return std::string(buffer.data(), length);
}
