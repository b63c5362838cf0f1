// Transfers between read and write windows, and BufferMaster's front removal.
#include "foundation/core/bytes/Buffer.h"

#include "foundation/core/exceptions/DebuggableException.h"

#include <cstring>

void Buffer::Put(std::uint8_t byte) {
    if (IsFull()) throw DataOverflow();
    *cursor_++ = byte;
}

Buffer& operator<<(Buffer& out, ConstBuffer& in) {
    const ConstData rest = in.Unread() >> out.Room();
    const std::uint32_t moved = in.Size() - rest.Size();
    in.Skip(moved);
    out.Advance(moved);
    return out;
}

ConstBuffer& operator>>(ConstBuffer& in, Buffer& out) {
    out << in;
    return in;
}

Buffer& operator<<(Buffer& out, ConstData bytes) {
    out.Advance(out.RoomSize() - (out.Room() << bytes).Size());
    return out;
}

void BufferMaster::ShiftOut(std::uint32_t count) {
    if (count == 0) return;
    if (count > FilledSize()) count = FilledSize();
    const std::uint32_t kept = FilledSize() - count;
    const std::uint8_t* from = start_ + count;
    // Short tails are cheaper to move byte by byte than through a library call.
    if (kept > 32) {
        std::memmove(start_, from, kept);
    } else {
        for (std::uint32_t i = 0; i < kept; ++i)
            start_[i] = from[i];
    }
    static_cast<Buffer&>(*this) = Buffer(Data(start_ + kept, End()));
}
