// The platform file reader: positioned reads, and the one-byte probe for files of unknown
// length.
#include "foundation/io/fileio/UnixFileReader.h"

#include "foundation/io/fileio/FileLayerErrors.h"
#include "foundation/io/fileio/ThrowFileError.h"

#include <unistd.h>

#include <cerrno>
#include <limits>

namespace UnixPlatform {

namespace {

constexpr std::uint64_t unknownLength = std::numeric_limits<std::uint64_t>::max();

} // namespace

void FileReader::Start(const FileReadingPath& path, std::uint64_t offset) {
    Start(path, offset, path.Length());
}

void FileReader::Start(const FileReadingPath& path, std::uint64_t offset, std::uint64_t length) {
    length_ = length;
    path_ = &path;
    position_ = offset;
    probed_ = false;
    finished_ = false;
}

bool FileReader::Unfinished() const {
    if (!path_) return false;
    if (length_ != unknownLength) return position_ < length_;
    if (finished_) return false;
    if (::pread(path_->Descriptor(), &probe_, 1, static_cast<off_t>(position_)) != 1) {
        finished_ = true;
        return probed_;
    }
    probed_ = true;
    return true;
}

FileReader& FileReader::operator>>(Buffer& buffer) {
    const std::uint32_t count = ReadOnce(buffer.Room());
    buffer.Advance(count);
    return *this;
}

FileReader& FileReader::operator>>(Data data) {
    if (data.IsEmpty()) return *this;
    if (ReadOnce(data) < data.Size()) ThrowError(path_->Location(), endOfFileCode);
    return *this;
}

std::uint32_t FileReader::ReadOnce(Data room) {
    if (!path_) throw FileNotOpenError(0);
    probed_ = false;
    // pread reads at the position without moving the descriptor's offset: the seek and the read
    // in one call. A position beyond what the system can address fails as a seek would (EINVAL).
    ssize_t count;
    do {
        count =
            ::pread(path_->Descriptor(), room.Start(), room.Size(), static_cast<off_t>(position_));
    } while (count < 0 && errno == EINTR);
    if (count < 0) ThrowError(path_->Location(), errno);
    position_ += static_cast<std::uint64_t>(count);
    // Nothing where the length taken at the start promised more: the file was cut short since,
    // and it ends here now. Without this a reader would go on reading nothing for ever.
    if (count == 0 && !room.IsEmpty() && length_ != unknownLength && position_ < length_)
        length_ = position_;
    return static_cast<std::uint32_t>(count);
}

void FileReader::ThrowError(const FileLocation& location, int code) const {
    ::ThrowFileError(FileErrorMapping::Reader, location, code);
}

} // namespace UnixPlatform
