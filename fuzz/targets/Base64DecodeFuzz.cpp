// Fuzz target: arbitrary bytes as Base64 text. Decoding never fails: it gives three bytes for
// every four characters of the alphabet (the bits of an incomplete last group dropped), the
// streaming decoder fed a byte at a time into a one-byte window gives the same bytes, and
// encoding them and decoding the text again gives them back.
#include "foundation/formats/base64/Base64.h"
#include "foundation/formats/base64/Base64Decoder.h"
#include "fuzz/targets/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ConstData text(data, size);
    const std::vector<unsigned char> decoded = Base64Decode(text);

    std::size_t characters = 0;
    for (std::size_t i = 0; i < size; ++i)
        if (Base64Decoder::characterValues[data[i]] != Base64Decoder::notBase64) ++characters;
    Fuzz::Require(decoded.size() == characters * 6 / 8);

    Base64Decoder streaming;
    const std::string streamed = Fuzz::FilterByteByByte(streaming, text);
    Fuzz::Require(streamed == std::string(decoded.begin(), decoded.end()));

    const std::string encoded = Base64Encode(ConstData(decoded.data(), decoded.size()));
    Fuzz::Require(Base64Decode(ConstData(encoded)) == decoded);
    return 0;
}
