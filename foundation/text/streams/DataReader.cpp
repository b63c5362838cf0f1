// The byte-stream reader interface: exact-range reading on top of window reading, and the
// process-wide empty reader.
#include "foundation/text/streams/DataReader.h"

// Constant-initialised, so it is usable from any static initialiser of any other file.
constinit EmptyDataReader EmptyDataReader::instance_;

bool DataReader::Unfinished() const {
    return !Finished();
}

DataReader& DataReader::operator>>(Data range) {
    Buffer window(range);
    while (Unfinished() && !window.IsFull())
        *this >> window;
    if (!window.IsFull()) throw NoMoreData();
    return *this;
}

EmptyDataReader& DataReader::Empty() {
    return EmptyDataReader::instance_;
}
