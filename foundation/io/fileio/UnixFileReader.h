// UnixPlatform::FileReader: reads a file opened through a reading path from its own position.
// Every read is a positioned read (pread), so the descriptor's offset never matters and several
// readers can share one path. The reader takes the file's length when it starts and shortens it
// to where a read finds nothing, so a file cut short while it is read ends there; a file whose
// length cannot be known (a pipe, a device) is read until a probe one byte ahead finds nothing. The
// reader does not own the path, which must outlive it.
#pragma once

#include "foundation/core/bytes/Buffer.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/io/fileio/UnixFileReadingPath.h"

#include <cstdint>

namespace UnixPlatform {

class FileReader {
public:
    // No path: finished, and every read throws FileNotOpenError.
    FileReader() noexcept = default;

    // Attaches to `path` at `offset` and takes the path's length (FileNotOpenError for a closed
    // path).
    void Start(const FileReadingPath& path, std::uint64_t offset);
    // The same with the length the caller already took (FileReadingPath::LengthAtOpen).
    void Start(const FileReadingPath& path, std::uint64_t offset, std::uint64_t length);

    // Whether bytes remain at the position: against the length when it is known, otherwise by
    // reading one byte ahead, which is not consumed. A file that cannot be probed is finished.
    bool Unfinished() const;

    // Reads what one read returns into the buffer's free room and advances its cursor and the
    // position; 0 bytes at the end of the file is no error. A failed seek or read throws the
    // reader's mapping with the path's location.
    FileReader& operator>>(Buffer& buffer);
    // Reads the whole range with one read, or throws: a failure as above, a short read as
    // EndOfFileError (the bytes read stay in the range and the position stays advanced). An
    // empty range makes no call.
    FileReader& operator>>(Data data);

    std::uint64_t Position() const noexcept { return position_; }
    void SetPosition(std::uint64_t position) noexcept { position_ = position; }
    // The length taken at Start, or where a read found the file ended; all ones when unknown.
    std::uint64_t Length() const noexcept { return length_; }

    // The reader's error mapping (ThrowFileError.h); returns for code 0.
    void ThrowError(const FileLocation& location, int code) const;

private:
    // Reads into the range once at the position and advances it; clears `probed_`. Returns the
    // count, throwing on failure.
    std::uint32_t ReadOnce(Data room);

    const FileReadingPath* path_ = nullptr;
    std::uint64_t position_ = 0;
    std::uint64_t length_ = 0;
    mutable std::uint8_t probe_ = 0;
    // A probe found a byte since the last read.
    mutable bool probed_ = false;
    // A probe failed; cleared only by Start.
    mutable bool finished_ = false;
};

} // namespace UnixPlatform
