// The notation record's construction and its big-endian field readers.
#include "agent/sites/notation/NotationBuffer.h"

#include <algorithm>

namespace {

template <class T>
T ReadBigEndian(const std::uint8_t* bytes) {
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        value = static_cast<T>((value << 8) | bytes[i]);
    return value;
}

} // namespace

NotationBuffer::NotationBuffer(ConstData bytes) {
    if (bytes.Size() != size) throw NotationBufferSizeError();
    std::copy(bytes.begin(), bytes.end(), bytes_.begin());
}

MessageFlags NotationBuffer::Flags() const {
    return ReadBigEndian<MessageFlags>(bytes_.data() + flagsOffset);
}

std::uint64_t NotationBuffer::DravinID() const {
    return ReadBigEndian<std::uint64_t>(bytes_.data() + dravinIdOffset);
}

NotationBuffer NotationBuffer::Widen(ConstData bytes) {
    if (bytes.Size() != size5) throw NotationBufferSizeError();
    NotationBuffer widened;
    std::copy(bytes.begin(), bytes.end(), widened.bytes_.begin());
    return widened;
}
