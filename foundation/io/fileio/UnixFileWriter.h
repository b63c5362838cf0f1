// UnixPlatform::FileWriter: writes bytes at its own position in a file opened through a writing
// path (UnixFileWritingPath.h). Every write seeks first, so the descriptor's offset never
// matters. The writer does not own the path, which must outlive it.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/io/fileio/UnixFileWritingPath.h"

#include <cstdint>

namespace UnixPlatform {

class FileWriter {
public:
    // No path; position 0.
    FileWriter() noexcept = default;
    FileWriter(FileWritingPath& path, std::uint64_t position) noexcept
        : path_(&path), position_(position) {}

    // Attaches to `path` at `position`; nothing is checked or written.
    void Start(FileWritingPath& path, std::uint64_t position) noexcept {
        path_ = &path;
        position_ = position;
    }

    std::uint64_t Position() const noexcept { return position_; }
    void SetPosition(std::uint64_t position) noexcept { position_ = position; }

    // Writes all of `bytes` at the position and advances it. A failure throws the writer's
    // mapping with the path's location; the position then stands behind the bytes written before
    // it. A write that makes no progress is a FileIOError (EIO). Writing nothing makes no call.
    // A writer without a path throws FileNotOpenError.
    FileWriter& operator<<(ConstData bytes);

    // The writer's error mapping (ThrowFileError.h); returns for code 0.
    void ThrowError(const FileLocation& location, int code) const;

private:
    FileWritingPath* path_ = nullptr;
    std::uint64_t position_ = 0;
};

} // namespace UnixPlatform
