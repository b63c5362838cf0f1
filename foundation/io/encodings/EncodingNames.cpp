// Unicode encoding names by host byte order, and byte-order marks.
#include "foundation/io/encodings/EncodingNames.h"

#include <array>
#include <cstdint>
#include <cstring>

bool HostIsLittleEndian() {
    const std::uint16_t mark = 0xFEFF;
    std::uint8_t first = 0;
    std::memcpy(&first, &mark, 1);
    return first == 0xFF;
}

template <>
IANANamedTextEncoding IANAEncodingName<UTF8>() {
    return IANANamedTextEncoding("UTF-8");
}

template <>
IANANamedTextEncoding IANAEncodingName<UTF16>() {
    return IANANamedTextEncoding(HostIsLittleEndian() ? "UTF-16LE" : "UTF-16BE");
}

template <>
IANANamedTextEncoding IANAEncodingName<UTF32>() {
    return IANANamedTextEncoding(HostIsLittleEndian() ? "UTF-32LE" : "UTF-32BE");
}

namespace {

struct ByteOrderMark {
    ConstData bytes;
    const char* encoding;
};

// In testing order: the UTF-32LE mark begins with the UTF-16LE one, so it comes first.
const std::array<ByteOrderMark, 5>& Marks() {
    static const std::array<ByteOrderMark, 5> marks = {{
        {ConstData("\xEF\xBB\xBF"), "UTF-8"},
        {ConstData("\xFF\xFE\x00\x00", 4), "UTF-32LE"},
        {ConstData("\x00\x00\xFE\xFF", 4), "UTF-32BE"},
        {ConstData("\xFF\xFE"), "UTF-16LE"},
        {ConstData("\xFE\xFF"), "UTF-16BE"},
    }};
    return marks;
}

} // namespace

UStringRef<IANANamedTextEncoding> BomEater(ConstData data, const IANANamedTextEncoding& encoding) {
    for (const ByteOrderMark& mark : Marks()) {
        if (data.StartsWith(mark.bytes))
            return UStringRef<IANANamedTextEncoding>(IANANamedTextEncoding(mark.encoding),
                                                     data.begin() + mark.bytes.Size(), data.end());
    }
    return UStringRef<IANANamedTextEncoding>(encoding, data.begin(), data.end());
}
