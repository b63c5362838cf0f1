// The two building blocks of the time printers: composing a text in a room of exactly its
// capacity, and appending a zero-padded decimal number as one piece.
#pragma once

#include "foundation/core/bytes/Buffer.h"
#include "foundation/core/bytes/ConstDataOfCapacity.h"

#include <cstdint>

// Runs `write(Buffer&)` over a room of exactly N bytes and returns what it wrote. Pieces that
// `write` appends with << are cut at the end of the room; single bytes it Puts into a full room
// throw DataOverflow.
template <std::uint32_t N, class Write>
USAsciiStringOfCapacity<N> ComposeText(Write write) {
    std::uint8_t room[N];
    BufferMaster out(Data(room, room + N));
    write(static_cast<Buffer&>(out));
    return USAsciiStringOfCapacity<N>(out.Filled());
}

// Appends the decimal digits of `value`, with '0's in front up to `minimumDigits`, as one piece
// (cut at the end of the room without error).
void PutDecimal(Buffer& out, std::uint64_t value, std::uint32_t minimumDigits = 1);
