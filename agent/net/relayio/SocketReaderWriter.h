// SocketReaderWriter: reading and writing one connection of an HTTP exchange, plain or over TLS,
// and the arrival-time back channel. A reporting read accounts the bytes that arrived and sends
// the pending back-channel bytes on the same connection; a failed back-channel write keeps the
// bytes for the next report.
#pragma once

#include "agent/net/relayio/ArrivalTimeWriter.h"
#include "foundation/core/bytes/Buffer.h"
#include "foundation/core/time/TimeMark.h"
#include "foundation/text/streams/BufferFiller.h"

#include <cstdint>

// The TLS connection of an exchange, as the TLS layer provides it: the counterparts of the
// socket's recv and send, each giving the count, 0 at the end of the stream, or -1.
class TlsConnection {
public:
    virtual ~TlsConnection() = default;
    virtual int Read(char* buffer, int size) = 0;
    virtual int Write(const char* data, int length) = 0;
    // Bytes already decrypted and waiting to be read, which the socket no longer signals.
    virtual int Pending() const = 0;
};

class SocketReaderWriter {
public:
    SocketReaderWriter();
    SocketReaderWriter(const SocketReaderWriter&) = delete;
    SocketReaderWriter& operator=(const SocketReaderWriter&) = delete;

    // The connection used when a call asks for TLS; not owned.
    void SetTlsConnection(TlsConnection* connection) { tls_ = connection; }

    // Reads at most `size` bytes (`size` - 1 over TLS, which keeps room for a NUL). Returns the
    // count, 0 at the end of the stream, -1 on error (nothing else changes then). With
    // `reportArrival` the bytes received since the last report are reported on the back
    // channel.
    int Read(bool useTLS, int socket, char* buffer, unsigned long size, bool reportArrival);
    // Writes with send (no flags) or over TLS; the count written or -1.
    int Write(bool useTLS, int socket, const char* data, unsigned long length);

    std::uint64_t BytesReceived() const { return bytesReceived_; }
    // Back-channel bytes not yet sent.
    ConstData PendingBackChannel() const { return buffer_.Filled(); }

    static constexpr std::uint32_t backChannelCapacity = 1024;

private:
    // Writes what the back-channel buffer holds; what is not written stays.
    void SendBackChannel(bool useTLS, int socket);

    TlsConnection* tls_ = nullptr;
    std::uint64_t bytesReceived_ = 0;
    std::uint64_t bytesReported_ = 0;
    TimeMark start_;
    std::uint8_t storage_[backChannelCapacity];
    BufferMaster buffer_;
    BufferFiller filler_;
    ArrivalTimeWriter arrival_;
    ArrivalTimeReceiver& arrivalReceiver_;
};
