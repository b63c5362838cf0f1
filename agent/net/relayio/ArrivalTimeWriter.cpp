// Writing the back channel's records.
#include "agent/net/relayio/ArrivalTimeWriter.h"

#include "foundation/core/bytes/ConstData.h"
#include "foundation/text/streams/DataReceiver.h"

namespace {

void PutBigEndian32(std::uint8_t* out, std::uint64_t value) {
    for (int i = 3; i >= 0; --i) {
        out[i] = static_cast<std::uint8_t>(value & 0xFF);
        value >>= 8;
    }
}

} // namespace

void ArrivalTimeWriter::Start() {
    total_ = 0;
    out_.Start();
    const std::uint8_t format = 0;
    out_.Receive(ConstData(&format, &format + 1));
}

void ArrivalTimeWriter::ReceiveArrivalTime(std::uint64_t offset, std::uint64_t count,
                                           TimeInterval elapsed) {
    if (offset != total_) return;
    std::uint8_t record[recordSize];
    PutBigEndian32(record, count);
    PutBigEndian32(record + 4, static_cast<std::uint64_t>(elapsed.Microseconds()));
    out_.Receive(ConstData(record, record + recordSize));
    total_ += count;
}

void ArrivalTimeWriter::ReceiveEnd() {
    out_.ReceiveEnd();
}
