// The byte-stream receiver interface and its process-wide ignoring instance.
#include "foundation/text/streams/DataReceiver.h"

// Constant-initialised, so it is usable from any static initialiser of any other file.
constinit IgnoreDataReceiver IgnoreDataReceiver::instance_;

DataReceiver& DataReceiver::operator<<(ConstData bytes) {
    Receive(bytes);
    return *this;
}

void DataReceiver::Receive(ConstDataRopeReference pieces) {
    for (ConstData piece : pieces)
        Receive(piece);
}

IgnoreDataReceiver& DataReceiver::Ignore() {
    return IgnoreDataReceiver::instance_;
}

void StartReceiveAndEnd(DataReceiver& receiver, ConstData bytes) {
    receiver.Start();
    receiver.Receive(bytes);
    receiver.ReceiveEnd();
}

void StartReceiveAndEnd(DataReceiver& receiver, ConstDataRopeReference pieces) {
    receiver.Start();
    receiver.Receive(pieces);
    receiver.ReceiveEnd();
}
