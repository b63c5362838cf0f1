// Measuring, copying and joining the pieces of a rope.
#include "foundation/core/bytes/ConstDataRope.h"

std::uint32_t TotalLength(ConstDataRopeReference rope) {
    std::uint32_t total = 0;
    for (ConstData piece : rope)
        total += piece.Size();
    return total;
}

// Each copy returns the room behind it, which becomes the target of the next piece: "abc" and "de"
// into 4 bytes store "abcd" and return an empty range.
Data operator<<(Data out, ConstDataRopeReference rope) {
    for (ConstData piece : rope)
        out = out << piece;
    return out;
}

Buffer& operator<<(Buffer& out, ConstDataRopeReference rope) {
    for (ConstData piece : rope)
        out << piece;
    return out;
}

std::string MakeString(ConstDataRopeReference rope) {
    std::string joined;
    // Reserving the total up front spares the appends below from reallocating.
    joined.reserve(TotalLength(rope));
    for (ConstData piece : rope)
        joined.append(reinterpret_cast<const char*>(piece.begin()), piece.Size());
    return joined;
}
