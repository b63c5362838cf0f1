// FileReader: a DataReader over a file opened through a reading path, starting at an offset. It
// is the platform reader (UnixFileReader.h) behind the pull interface, which the checksumming and
// monitored readers of other subsystems build on. The path must outlive the reader.
#pragma once

#include "foundation/io/fileio/UnixFileReader.h"
#include "foundation/text/streams/DataReader.h"
#include "foundation/text/streams/DataReceiver.h"
#include "foundation/text/streams/Range.h"

#include <cstdint>

class FileReader : public DataReader {
public:
    // No path: finished; reads throw FileNotOpenError.
    FileReader() = default;
    // Starts at `offset`; a closed path throws FileNotOpenError. A writing path is a reading
    // path, so either will do.
    FileReader(const UnixPlatform::FileReadingPath& path, std::uint64_t offset) {
        Start(path, offset);
    }

    // Restarts on `path` at `offset`.
    void Start(const UnixPlatform::FileReadingPath& path, std::uint64_t offset) {
        reader_.Start(path, offset);
    }

    // Back to the start of the file (offset 0, not the offset started at).
    void Reset() override { reader_.SetPosition(0); }
    bool Finished() const override { return !reader_.Unfinished(); }
    // What one read returns; 0 bytes at the end of the file.
    FileReader& operator>>(Buffer& window) override;
    // The whole range, or EndOfFileError when the file ends first.
    FileReader& operator>>(Data range) override;

    std::uint64_t Position() const noexcept { return reader_.Position(); }
    void SetPosition(std::uint64_t position) noexcept { reader_.SetPosition(position); }

private:
    UnixPlatform::FileReader reader_;
};

// Delivers the bytes of the file from `range.first` up to, not including, `range.second` to
// `receiver`: Start, one Receive per read of at most 2048 bytes, ReceiveEnd. A range that ends
// beyond the end of the file delivers what the file has; one that begins there delivers nothing
// but still starts and ends the receiver. The reader is left behind the last byte read.
void ReadFileRange(FileReader& reader, Range<std::uint64_t> range, DataReceiver& receiver);
