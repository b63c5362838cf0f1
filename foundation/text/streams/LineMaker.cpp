// Cutting a byte stream into lines. A CR or LF that ends a run is held back as the pending break
// until the next byte (or the end of the stream) shows whether it is a CR LF pair, so a pair
// split between two pieces is still one two-byte break.
#include "foundation/text/streams/LineMaker.h"

#include "foundation/text/streams/ReadReader.h"
#include "foundation/text/streams/StreamTargetNotSet.h"

#include <algorithm>

namespace {

constexpr std::uint8_t cr = 0x0D;
constexpr std::uint8_t lf = 0x0A;

bool IsLineBreakByte(std::uint8_t byte) {
    return byte == cr || byte == lf;
}

} // namespace

void LineMaker::Start() {
    Start(0);
}

void LineMaker::Start(std::uint64_t position) {
    LineReceiver& target = Receiver();
    pendingBreak_ = 0;
    position_ = position;
    target.Start(position);
}

void LineMaker::Receive(ConstData bytes) {
    LineReceiver& target = Receiver();
    while (!bytes.IsEmpty()) {
        if (pendingBreak_) ReportPendingBreak(bytes);
        const std::uint8_t* found = std::find_if(bytes.begin(), bytes.end(), IsLineBreakByte);
        const ConstData run(bytes.begin(), found);
        if (!run.IsEmpty()) {
            target.Receive(run);
            position_ += run.Size();
        }
        if (found == bytes.end()) break;
        pendingBreak_ = *found;
        bytes = ConstData(found + 1, bytes.end());
    }
}

void LineMaker::ReceiveEnd() {
    LineReceiver& target = Receiver();
    ConstData nothing;
    if (pendingBreak_) ReportPendingBreak(nothing);
    target.ReceiveEnd(position_);
}

void LineMaker::ReportPendingBreak(ConstData& next) {
    std::uint64_t length = 1;
    if (pendingBreak_ == cr && !next.IsEmpty() && *next.begin() == lf) {
        length = 2;
        next = ConstData(next.begin() + 1, next.end());
    }
    pendingBreak_ = 0;
    const Range<std::uint64_t> range{position_, position_ + length};
    position_ += length;
    Receiver().ReceiveLineBreak(range);
}

LineReceiver& LineMaker::Receiver() const {
    if (!receiver) throw StreamTargetNotSet();
    return *receiver;
}

void ReadReader(DataReader& reader, LineReceiver& receiver) {
    LineMaker lines(receiver);
    ReadReader(reader, lines);
}
