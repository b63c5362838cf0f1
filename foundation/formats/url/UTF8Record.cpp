// Writing and reading the UTF-8 record through any writer or reader.
#include "foundation/formats/url/UTF8Record.h"

#include "foundation/io/fileerrors/FormatError.h"
#include "foundation/text/strings/UStringBody.h"

#include <array>

namespace {

// Reads one byte and checks it is `expected`.
void ReadMark(DataReader& in, std::uint8_t expected) {
    std::uint8_t mark = 0;
    in >> Data(&mark, 1);
    if (mark != expected) throw FormatError();
}

} // namespace

void WriteUTF8File(const UStringRef<UTF8>& text, DataWriter& out) {
    // `>=` keeps room for the terminator: 1022 bytes give the largest count, 1023, while 1023
    // bytes would need 1024.
    if (text.SizeInUnits() >= maximumUTF8RecordCount) throw FormatError();
    const auto count = static_cast<std::uint32_t>(text.SizeInUnits() + 1);
    // Shifting fixes the byte order whatever the host's own order is: the text "ab" has count 3
    // and gives 00 00 00 03.
    const std::array<std::uint8_t, 4> countBytes = {
        static_cast<std::uint8_t>(count >> 24), static_cast<std::uint8_t>(count >> 16),
        static_cast<std::uint8_t>(count >> 8), static_cast<std::uint8_t>(count)};
    const std::uint8_t terminator = 0;
    out << ConstData("[") << ConstData(countBytes.data(), countBytes.size()) << ConstData("]")
        << ConstData(text.begin(), text.SizeInUnits()) << ConstData(&terminator, 1);
}

AutoUString<UTF8> ReadUTF8File(DataReader& in) {
    ReadMark(in, '[');
    std::array<std::uint8_t, 4> countBytes{};
    in >> Data(countBytes.data(), countBytes.size());
    const std::uint32_t count = std::uint32_t{countBytes[0]} << 24 |
                                std::uint32_t{countBytes[1]} << 16 |
                                std::uint32_t{countBytes[2]} << 8 | countBytes[3];
    // Must come before the body is allocated, so that a damaged count such as FF FF FF FF cannot
    // ask for gigabytes.
    if (count > maximumUTF8RecordCount) throw FormatError();
    ReadMark(in, ']');
    // The writer's smallest count is 1, but a count of 0 is accepted as an empty text. Returning
    // here also keeps `count - 1` below from wrapping around.
    if (count == 0) return AutoUString<UTF8>();
    UStringBody<UTF8> body(UTF8(), count, 0);
    in >> Data(body.Get(), count);
    // The terminator is cut off only if it is there; another last byte raises no error.
    if (body.Get()[count - 1] == 0) body.SetEnd(body.Get() + count - 1);
    return AutoUString<UTF8>(std::move(body));
}
