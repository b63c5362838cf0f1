// FileDataSink: a DataReceiver that writes what it receives into an open file, from a position
// on. Neither opening nor closing the file is its business.
#pragma once

#include "foundation/io/fileio/UnixFileWriter.h"
#include "foundation/io/fileio/UnixFileWritingPath.h"
#include "foundation/text/streams/DataReceiver.h"

#include <cstdint>

class FileDataSink : public DataReceiver {
public:
    FileDataSink() = default;
    FileDataSink(UnixPlatform::FileWritingPath& path, std::uint64_t offset) {
        (*this)(path, offset);
    }

    // Writes the next stream into `path` from `offset` on; the path must outlive the stream.
    FileDataSink& operator()(UnixPlatform::FileWritingPath& path, std::uint64_t offset) {
        writer_.Start(path, offset);
        return *this;
    }

    void Start() override {}
    // Throws the file layer's error when the write fails; FileNotOpenError when no path is set.
    void Receive(ConstData bytes) override { writer_ << bytes; }
    void ReceiveEnd() override {}
    using DataReceiver::Receive;

    // The position behind the bytes written.
    std::uint64_t Position() const noexcept { return writer_.Position(); }

private:
    UnixPlatform::FileWriter writer_;
};
