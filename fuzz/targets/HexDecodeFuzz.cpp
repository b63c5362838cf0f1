// Fuzz target: arbitrary bytes as hexadecimal text. Decoding gives one byte for every two digits
// or fails with InvalidHexDigit, exactly when a byte is no hex digit or the count is odd; the
// streaming decoder fed a byte at a time agrees; and the bytes written again as hex read back.
#include "foundation/formats/url/HexDecoder.h"
#include "fuzz/targets/FuzzSupport.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

bool AllHexDigits(const std::uint8_t* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i)
        if (!std::isxdigit(data[i])) return false;
    return true;
}

std::string Hex(const std::string& bytes) {
    std::string text;
    char pair[3];
    for (unsigned char byte : bytes) {
        std::snprintf(pair, sizeof pair, "%02X", byte);
        text += pair;
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ConstData text(data, size);
    const bool valid = AllHexDigits(data, size) && size % 2 == 0;
    std::string decoded;
    try {
        decoded = HexDecode(text);
        Fuzz::Require(valid && decoded.size() == size / 2);
    } catch (const InvalidHexDigit&) {
        Fuzz::Require(!valid);
        return 0;
    }
    HexDecoder streaming;
    Fuzz::Require(Fuzz::FilterByteByByte(streaming(), text) == decoded);
    Fuzz::Require(HexDecode(ConstData(Hex(decoded))) == decoded);
    return 0;
}
