// UnixPlatform::FileReader: reads a file opened through a reading path from its own position.
// Every read is a positioned read (pread), so the descriptor's offset never matters and several
// readers can share one path. The reader takes the file's length when it starts and shortens it
// to where a read finds nothing, so a file cut short while it is read ends there. A file whose
// length cannot be known (one the kernel generates as it is read), and one that states 0 bytes,
// are read until a read at the position returns nothing: every byte is read once, in order,
// since the kernel walks a generated file from its start again for a read behind the place it
// last read to. The reader does not own the path, which must outlive it.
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

    // Attaches to `path` at `offset` and takes the length to read to (LengthToRead;
    // FileNotOpenError for a closed path).
    void Start(const FileReadingPath& path, std::uint64_t offset);
    // The same with the length the caller already took (FileReadingPath::LengthAtOpen).
    void Start(const FileReadingPath& path, std::uint64_t offset, std::uint64_t length);

    // Whether bytes may remain at the position: it lies before the length, which for a file of
    // unknown length is where a read first found nothing. Makes no call.
    bool Unfinished() const noexcept { return path_ != nullptr && position_ < length_; }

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
    // Reads into the range once at the position and advances it. Returns the count, throwing on
    // failure.
    std::uint32_t ReadOnce(Data room);

    const FileReadingPath* path_ = nullptr;
    std::uint64_t position_ = 0;
    std::uint64_t length_ = 0;
};

// The length a reader of the whole file reads to: the path's Length(), except that a file that
// states 0 bytes is taken as one of unknown length (all ones), read until a read finds nothing.
// A kernel file states 0 bytes and still holds data (a cgroup's settings); an empty file costs
// one read more. Length() itself keeps the stated size, on which writing and appending rely.
std::uint64_t LengthToRead(const FileReadingPath& path);

} // namespace UnixPlatform
