// FileWriter: the portable file writer. It writes bytes and UTF-8 text at its position in a file
// opened through a writing path and advances (UnixFileWriter.h); derived writers may watch or
// transform what passes through the virtual operator<<. FileDataReceiver lets any stream
// producer write into a FileWriter. Neither owns the path, which must outlive them.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/io/fileio/UnixFileWriter.h"
#include "foundation/io/fileio/UnixFileWritingPath.h"
#include "foundation/text/streams/DataReceiver.h"

#include <cstdint>

class FileWriter {
public:
    // Chooses the constructor that starts at the file's current length (appending).
    struct WritePositionEndOfFile {};

    // Starts at the end of the file (its length now); a closed path throws FileNotOpenError.
    FileWriter(UnixPlatform::FileWritingPath& path, WritePositionEndOfFile)
        : writer_(path, path.Length()) {}
    // Starts at `position`; writing beyond the end leaves a gap that reads as zero bytes.
    FileWriter(UnixPlatform::FileWritingPath& path, std::uint64_t position)
        : writer_(path, position) {}
    virtual ~FileWriter() = default;

    void Start(UnixPlatform::FileWritingPath& path, std::uint64_t position) {
        writer_.Start(path, position);
    }

    // Writes all the bytes at the position and advances it; see UnixPlatform::FileWriter.
    virtual FileWriter& operator<<(ConstData bytes);
    // Writes the text's UTF-8 bytes the same way, without terminator or conversion.
    FileWriter& operator<<(const UStringRef<UTF8>& text);

    std::uint64_t Position() const noexcept { return writer_.Position(); }

private:
    UnixPlatform::FileWriter writer_;
};

// The DataWriter face of the platform file writer, for the binary writers that take one (the
// UTF-8 record, the stores written through a FileReplacement). It does not own the writer.
class PlatformFileDataWriter : public DataWriter {
public:
    explicit PlatformFileDataWriter(UnixPlatform::FileWriter& file) noexcept : file_(file) {}
    DataWriter& operator<<(ConstData bytes) override {
        file_ << bytes;
        return *this;
    }

private:
    UnixPlatform::FileWriter& file_;
};

// A DataReceiver that writes what it receives through a FileWriter. Start and ReceiveEnd do
// nothing: whoever owns the path decides when the file is complete, and flushes and closes it.
class FileDataReceiver : public DataReceiver {
public:
    explicit FileDataReceiver(FileWriter& writer) noexcept : writer_(writer) {}

    void Start() override {}
    void Receive(ConstData bytes) override { writer_ << bytes; }
    void ReceiveEnd() override {}
    using DataReceiver::Receive;

private:
    FileWriter& writer_;
};
