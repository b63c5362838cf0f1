// NotationBuffer: the packed 104-byte notation of one content message, the byte image kept in the
// notation files and in the NotationBuffer column of the site database's NOTATION_FILE table.
// Every multi-byte field is big-endian whatever the processor. The readers here decode the
// fields by offset; a record is always whole (104 bytes, zero when made empty).
#pragma once

#include "agent/sites/notation/MessageFlags.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/exceptions/DebuggableException.h"

#include <array>
#include <cstddef>
#include <cstdint>

// A notation record was made from bytes that are not exactly one record long.
class NotationBufferSizeError : public DebuggableException {};

class NotationBuffer {
public:
    static constexpr std::size_t size = 104;
    // The older record without the largest download size: the first 96 bytes of this one.
    static constexpr std::size_t size5 = 96;

    // Offsets of the fields read here.
    static constexpr std::size_t flagsOffset = 0;
    static constexpr std::size_t dravinIdOffset = 16;

    // The all-zero record.
    NotationBuffer() = default;
    // A copy of `bytes`, which must be exactly `size` long (NotationBufferSizeError otherwise).
    explicit NotationBuffer(ConstData bytes);
    // The 96-byte record `bytes` widened with a zero largest download size
    // (NotationBufferSizeError when it is not 96 bytes long).
    static NotationBuffer Widen(ConstData bytes);

    ConstData Bytes() const { return ConstData(bytes_.data(), bytes_.size()); }

    // The message flags (bytes 0-3).
    MessageFlags Flags() const;
    // The content id, the message's Dravin id (bytes 16-23).
    std::uint64_t DravinID() const;

    bool operator==(const NotationBuffer&) const = default;

private:
    std::array<std::uint8_t, size> bytes_{};
};
