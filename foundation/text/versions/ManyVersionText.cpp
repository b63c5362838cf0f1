// Reading a version from text through the version lexer, and writing it back.
#include "foundation/text/versions/ManyVersionText.h"

#include "foundation/core/bytes/Buffer.h"
#include "foundation/text/numerals/Numeral.h"
#include "foundation/text/versions/ManyVersionMaker.h"

namespace {

// Appends `bytes` whole, or throws ConstDataCapacityExceeded.
void Append(Buffer& out, ConstData bytes) {
    if (bytes.Size() > out.RoomSize()) throw ConstDataCapacityExceeded();
    out << bytes;
}

} // namespace

ManyVersion TextToManyVersion(ConstData text) {
    ManyVersion version;
    ManyVersionMaker maker;
    StartReceiveAndEnd(maker(version), text);
    return version;
}

USAsciiStringOfCapacity<1407> ManyVersionToText(ConstManyVersionRef version) {
    std::uint8_t room[1407];
    Buffer out(Data(room, sizeof room));
    bool first = true;
    for (std::uint32_t part : WithoutTrailingZeroes(version)) {
        if (!first) Append(out, ConstData(","));
        first = false;
        Append(out, Numeral(part, 10).Text());
    }
    return USAsciiStringOfCapacity<1407>(ConstData(room, out.Cursor()));
}
