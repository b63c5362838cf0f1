// The writing path: the four read-write opens and the flush.
#include "foundation/fileio/UnixFileWritingPath.h"

#include "foundation/fileio/ThrowFileError.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace UnixPlatform {

void FileWritingPath::OpenExisting(const FileLocation& location) {
    Open(location, O_RDWR);
}

void FileWritingPath::OpenNew(const FileLocation& location) {
    Open(location, O_RDWR | O_CREAT | O_EXCL);
}

void FileWritingPath::OpenExistingOrNew(const FileLocation& location) {
    Open(location, O_RDWR | O_CREAT);
}

void FileWritingPath::OpenNewOrAsNew(const FileLocation& location) {
    Open(location, O_RDWR | O_CREAT | O_TRUNC);
}

void FileWritingPath::Open(const FileLocation& location, int flags) {
    Close();
    RecordLocation(location);
    const int descriptor = ::open(location.LibPath().begin(), flags | O_CLOEXEC, 0666);
    if (descriptor == -1) ThrowError(location, errno);
    Adopt(descriptor);
}

void FileWritingPath::Flush() const {
    if (::fsync(Descriptor()) != 0) ThrowError(Location(), errno);
}

void FileWritingPath::ThrowError(const FileLocation& location, int code) const {
    ::ThrowFileError(FileErrorMapping::WritingPath, location, code);
}

} // namespace UnixPlatform
