// Reads and writes of one connection, and the back channel's accounting. When back-channel
// writes keep failing and the 1024-byte buffer has no room for another record, the report is
// held back: the bytes stay unreported and the next report covers them together with its own,
// so the sender's count never loses bytes.
#include "agent/net/relayio/SocketReaderWriter.h"

#include <sys/socket.h>

#include <climits>

namespace {

int ClampedSize(unsigned long size) {
    return size > static_cast<unsigned long>(INT_MAX) ? INT_MAX : static_cast<int>(size);
}

} // namespace

SocketReaderWriter::SocketReaderWriter()
    : start_(TimeMark::Now()), buffer_(Data(storage_, storage_ + backChannelCapacity)),
      filler_(buffer_), arrival_(filler_), arrivalReceiver_(arrival_) {
    arrival_.Start();
}

int SocketReaderWriter::Read(bool useTLS, int socket, char* buffer, unsigned long size,
                             bool reportArrival) {
    long count = -1;
    if (useTLS) {
        if (!tls_ || size == 0) return -1;
        count = tls_->Read(buffer, ClampedSize(size - 1));
    } else {
        count = ::recv(socket, buffer, size, 0);
    }
    if (count < 0) return -1;
    bytesReceived_ += static_cast<std::uint64_t>(count);
    if (!reportArrival) return static_cast<int>(count);

    if (buffer_.RoomSize() < ArrivalTimeWriter::recordSize) SendBackChannel(useTLS, socket);
    if (buffer_.RoomSize() >= ArrivalTimeWriter::recordSize) {
        arrivalReceiver_.ReceiveArrivalTime(bytesReported_, bytesReceived_ - bytesReported_,
                                            TimeMark::Now() - start_);
        bytesReported_ = bytesReceived_;
    }
    SendBackChannel(useTLS, socket);
    return static_cast<int>(count);
}

void SocketReaderWriter::SendBackChannel(bool useTLS, int socket) {
    const ConstData pending = buffer_.Filled();
    if (pending.Size() == 0) return;
    const int written =
        Write(useTLS, socket, reinterpret_cast<const char*>(pending.begin()), pending.Size());
    if (written > 0) buffer_.ShiftOut(static_cast<std::uint32_t>(written));
}

int SocketReaderWriter::Write(bool useTLS, int socket, const char* data, unsigned long length) {
    if (useTLS) return tls_ ? tls_->Write(data, ClampedSize(length)) : -1;
    const long written = ::send(socket, data, length, MSG_NOSIGNAL);
    return written < 0 ? -1 : static_cast<int>(written);
}
