// Hexadecimal encoding.
#include "foundation/formats/mime/HexEncoder.h"

#include "foundation/text/streams/DataFilterer.h"

#include <algorithm>

namespace {

constexpr char digits[] = "0123456789abcdef";

std::uint8_t High(std::uint8_t byte) {
    return static_cast<std::uint8_t>(digits[byte >> 4]);
}
std::uint8_t Low(std::uint8_t byte) {
    return static_cast<std::uint8_t>(digits[byte & 0x0F]);
}

} // namespace

void HexEncoder::operator()(ConstBuffer& in, Buffer& out) {
    Flush(out);
    if (!Flushed()) return;
    const std::uint32_t whole = std::min(in.Size(), out.RoomSize() / 2);
    for (std::uint32_t i = 0; i < whole; ++i) {
        const std::uint8_t byte = in.Get();
        out.Put(High(byte));
        out.Put(Low(byte));
    }
    if (in.IsEmpty() || out.IsFull()) return;
    const std::uint8_t byte = in.Get();
    out.Put(High(byte));
    pending_ = Low(byte);
}

void HexEncoder::Flush(Buffer& out) {
    if (pending_ == 0 || out.IsFull()) return;
    out.Put(pending_);
    pending_ = 0;
}

std::string HexEncode(ConstData bytes) {
    HexEncoder encoder;
    return ApplyFilter(bytes, encoder);
}

AutoUString<UTF8> HexEncodeU(ConstData bytes) {
    const std::string text = HexEncode(bytes);
    const auto* begin = reinterpret_cast<const UTF8::Unit*>(text.data());
    return MakeUString(UStringRef<UTF8>(begin, begin + text.size()));
}
