// Percent-encoded tokens and key=value records of the loopback relay's control protocol.
#include "testing/RelayWire.h"

#include <cstddef>
#include <stdexcept>

namespace Testing {
namespace {

bool Plain(unsigned char byte) {
    return byte >= 0x21 && byte <= 0x7E && byte != '%';
}

int HexValue(char digit) {
    if (digit >= '0' && digit <= '9') return digit - '0';
    if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
    if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
    return -1;
}

} // namespace

std::string EncodeRelayToken(std::string_view bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (Plain(byte)) {
            out += c;
        } else {
            out += '%';
            out += digits[byte >> 4];
            out += digits[byte & 0x0F];
        }
    }
    return out;
}

std::string DecodeRelayToken(std::string_view token) {
    std::string out;
    for (std::size_t i = 0; i < token.size(); ++i) {
        const auto byte = static_cast<unsigned char>(token[i]);
        if (byte == '%') {
            const bool whole = i + 2 < token.size();
            const int high = whole ? HexValue(token[i + 1]) : -1;
            const int low = whole ? HexValue(token[i + 2]) : -1;
            if (high < 0 || low < 0) throw std::runtime_error("a bad escape in a relay token");
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else if (Plain(byte)) {
            out += static_cast<char>(byte);
        } else {
            throw std::runtime_error("a bad character in a relay token");
        }
    }
    return out;
}

std::map<std::string, std::string> ParseRelayRecord(std::string_view line) {
    std::map<std::string, std::string> pairs;
    while (!line.empty()) {
        const std::size_t blank = line.find(' ');
        const std::string_view token = line.substr(0, blank);
        line = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
        if (token.empty()) continue;
        const std::size_t equals = token.find('=');
        if (equals == std::string_view::npos || equals == 0)
            throw std::runtime_error("a relay record token that is not key=value");
        pairs[std::string(token.substr(0, equals))] = DecodeRelayToken(token.substr(equals + 1));
    }
    return pairs;
}

} // namespace Testing
