// Reading bytes held in memory.
#include "foundation/text/streams/ConstDataReader.h"

// Serves reads from a window that shrinks at the front, while the saved start pointer lets Reset
// widen it to all the bytes.
void ConstDataReader::Reset() {
    window_ = ConstBuffer(ConstData(start_, window_.End()));
}

DataReader& ConstDataReader::operator>>(Buffer& window) {
    window_ >> window;
    return *this;
}

DataReader& ConstDataReader::operator>>(Data range) {
    if (window_.Size() < range.Size()) throw NoMoreData();
    window_.Unread() >> range;
    window_.Skip(range.Size());
    return *this;
}
