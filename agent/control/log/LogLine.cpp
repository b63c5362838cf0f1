// Escaping a log line's control characters and cutting it on a character boundary.
#include "agent/control/log/LogLine.h"

#include <algorithm>

namespace {

constexpr char cHexDigits[] = "0123456789abcdef";

bool IsControl(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F;
}

// The escape of a control character.
std::string Escape(unsigned char byte) {
    switch (byte) {
    case '\n':
        return "\\n";
    case '\r':
        return "\\r";
    case '\t':
        return "\\t";
    default:
        return {'\\', 'x', cHexDigits[byte >> 4], cHexDigits[byte & 0xF]};
    }
}

// The length of the UTF-8 sequence that starts at `at`: its lead byte and the continuation
// bytes that follow it, up to the count the lead byte announces. A byte that starts no sequence
// stands alone.
std::size_t SequenceLength(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t wanted = lead >= 0xF0 && lead < 0xF8   ? 4
                               : lead >= 0xE0 && lead < 0xF0 ? 3
                               : lead >= 0xC0 && lead < 0xE0 ? 2
                                                             : 1;
    std::size_t length = 1;
    while (length < wanted && at + length < text.size() &&
           (static_cast<unsigned char>(text[at + length]) & 0xC0) == 0x80)
        ++length;
    return length;
}

} // namespace

std::string OneLogLine(std::string_view text) {
    std::string line;
    AppendOneLogLine(line, text);
    return line;
}

void AppendOneLogLine(std::string& line, std::string_view text) {
    line.reserve(line.size() + text.size());
    std::size_t plain = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (!IsControl(byte)) continue;
        line.append(text.substr(plain, at - plain));
        line += Escape(byte);
        plain = at + 1;
    }
    line.append(text.substr(plain));
}

std::string OneLogLine(std::string_view text, std::size_t limit, std::size_t wholeSize) {
    if (wholeSize == std::string_view::npos) wholeSize = text.size();
    std::string line;
    line.reserve(std::min(text.size(), limit));
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        const std::size_t length = IsControl(byte) ? 1 : SequenceLength(text, at);
        const std::string escaped = IsControl(byte) ? Escape(byte) : std::string();
        const std::size_t piece = escaped.empty() ? length : escaped.size();
        if (piece > limit - line.size()) {
            line += " ... (cut from " + std::to_string(wholeSize) + " bytes)";
            return line;
        }
        if (escaped.empty())
            line.append(text.substr(at, length));
        else
            line += escaped;
        at += length;
    }
    return line;
}
