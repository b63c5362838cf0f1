#include "agent/settings/utilities/FileAppendingDataSink.h"

#include "foundation/text/streams/StreamTargetNotSet.h"

FileAppendingDataSink::~FileAppendingDataSink() {
    try {
        Reset();
    } catch (...) {
        // A destructor cannot report; the file is closed by the path's own destructor.
    }
}

DataReceiver& FileAppendingDataSink::operator()(const FileLocation& location) {
    Reset();
    location_ = location;
    return *this;
}

void FileAppendingDataSink::Start() {
    Reset();
    path_.OpenExistingOrNew(location_);
    startLength_ = path_.Length();
    writer_.emplace(path_, startLength_);
}

void FileAppendingDataSink::Receive(ConstData bytes) {
    if (!writer_) throw StreamTargetNotSet();
    *writer_ << bytes;
}

void FileAppendingDataSink::ReceiveEnd() {
    writer_.reset();
    if (path_.IsOpen()) path_.Close();
}

void FileAppendingDataSink::Reset() {
    writer_.reset();
    if (!path_.IsOpen()) return;
    try {
        path_.SetLength(startLength_);
    } catch (...) {
        path_.Close();
        throw;
    }
    path_.Close();
}
