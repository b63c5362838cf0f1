// The two sides of the write path of a response: AsyncDataReader produces the bytes (the status
// line, the head and the body) and hands at most a given number to an AsyncDataWriter, which
// takes what its destination accepts without waiting. AsyncSocketWriter writes to a connected
// socket.
#pragma once

#include "agent/webserver/net/ConnectedSocket.h"
#include "foundation/core/bytes/Buffer.h"

#include <cstdint>

class AsyncDataWriter {
public:
    virtual ~AsyncDataWriter() = default;
    // Takes bytes from the front of the buffer and advances its start past them.
    virtual void Write(ConstBuffer& bytes) = 0;
};

class AsyncDataReader {
public:
    virtual ~AsyncDataReader() = default;
    // Every byte of the response has been handed to a writer.
    virtual bool Finished() = 0;
    // Offers at most `maxBytes` to the writer; returns how many it took.
    virtual std::uint32_t Write(AsyncDataWriter& writer, std::uint32_t maxBytes) = 0;
};

class AsyncSocketWriter : public AsyncDataWriter {
public:
    explicit AsyncSocketWriter(ConnectedSocket& socket) : socket_(socket) {}
    void Write(ConstBuffer& bytes) override { socket_.Write(bytes); }

private:
    ConnectedSocket& socket_;
};
