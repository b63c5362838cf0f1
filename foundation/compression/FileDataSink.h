// FileDataSink: the DataReceiver at the bottom of a file-writing stack. It writes what it
// receives into an open file from a given offset on and, unless told otherwise, makes the data
// durable (fsync) at the end of the stream. Neither opening nor closing the file is its business.
#pragma once

#include "foundation/io/fileio/UnixFileWriter.h"
#include "foundation/io/fileio/UnixFileWritingPath.h"
#include "foundation/text/streams/DataReceiver.h"

#include <cstdint>

class FileDataSink : public DataReceiver {
public:
    enum class FlushMode : std::uint32_t {
        // ReceiveEnd flushes the file to disk.
        flushAtEnd = 0,
        // ReceiveEnd leaves flushing to the owner of the file.
        noFlush = 1,
    };

    FileDataSink() = default;
    explicit FileDataSink(FlushMode mode) : mode_(mode) {}
    FileDataSink(UnixPlatform::FileWritingPath& path, std::uint64_t offset) {
        (*this)(path, offset);
    }

    // Writes the next stream into `path` from `offset` on; the path must outlive the stream.
    FileDataSink& operator()(UnixPlatform::FileWritingPath& path, std::uint64_t offset) {
        path_ = &path;
        offset_ = offset;
        writer_.Start(path, offset);
        return *this;
    }

    // Goes back to the start offset.
    void Start() override;
    // Throws the file layer's error when the write fails; FileNotOpenError when no path is set.
    void Receive(ConstData bytes) override { writer_ << bytes; }
    // Flushes the file in mode flushAtEnd; throws the file layer's error when that fails.
    void ReceiveEnd() override;
    using DataReceiver::Receive;

    // The position behind the bytes written.
    std::uint64_t Position() const noexcept { return writer_.Position(); }

private:
    UnixPlatform::FileWritingPath* path_ = nullptr;
    std::uint64_t offset_ = 0;
    UnixPlatform::FileWriter writer_;
    FlushMode mode_ = FlushMode::flushAtEnd;
};
