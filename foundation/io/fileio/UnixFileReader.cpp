// The platform file reader: positioned reads at the reader's own position, to the length or to
// the first read that finds nothing.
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

std::uint64_t LengthToRead(const FileReadingPath& path) {
    const std::uint64_t length = path.Length();
    return length == 0 ? unknownLength : length;
}

void FileReader::Start(const FileReadingPath& path, std::uint64_t offset) {
    Start(path, offset, LengthToRead(path));
}

void FileReader::Start(const FileReadingPath& path, std::uint64_t offset, std::uint64_t length) {
    length_ = length;
    path_ = &path;
    position_ = offset;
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
    // pread reads at the position without moving the descriptor's offset: the seek and the read
    // in one call. A position beyond what the system can address fails as a seek would (EINVAL).
    ssize_t count;
    do {
        count =
            ::pread(path_->Descriptor(), room.Start(), room.Size(), static_cast<off_t>(position_));
    } while (count < 0 && errno == EINTR);
    if (count < 0) ThrowError(path_->Location(), errno);
    position_ += static_cast<std::uint64_t>(count);
    // Nothing where the length taken at the start promised more, or where the length was not
    // known: the file ends here now (it was cut short since, or this is the end of what the
    // kernel generates). Without this a reader would go on reading nothing for ever.
    if (count == 0 && !room.IsEmpty() && position_ < length_) length_ = position_;
    return static_cast<std::uint32_t>(count);
}

void FileReader::ThrowError(const FileLocation& location, int code) const {
    ::ThrowFileError(FileErrorMapping::Reader, location, code);
}

} // namespace UnixPlatform
