// The file writer's loop: a positioned write (pwrite: the seek and the write in one call), then
// advance, until every byte is written.
#include "foundation/io/fileio/UnixFileWriter.h"

#include "foundation/io/fileio/FileLayerErrors.h"
#include "foundation/io/fileio/ThrowFileError.h"

#include <unistd.h>

#include <cerrno>

namespace UnixPlatform {

FileWriter& FileWriter::operator<<(ConstData bytes) {
    if (bytes.IsEmpty()) return *this;
    if (!path_ || !path_->IsOpen())
        throw FileNotOpenError(path_ ? path_->Location() : FileLocation(), 0);
    while (!bytes.IsEmpty()) {
        const ssize_t written = ::pwrite(path_->Descriptor(), bytes.Start(), bytes.Size(),
                                         static_cast<off_t>(position_));
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) ThrowError(path_->Location(), errno);
        if (written == 0) ThrowError(path_->Location(), EIO);
        position_ += static_cast<std::uint64_t>(written);
        bytes = ConstData(bytes.Start() + written, bytes.End());
    }
    return *this;
}

void FileWriter::ThrowError(const FileLocation& location, int code) const {
    ::ThrowFileError(FileErrorMapping::Writer, location, code);
}

} // namespace UnixPlatform
