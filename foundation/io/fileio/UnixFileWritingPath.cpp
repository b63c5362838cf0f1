// The writing path: the four read-write opens and the flush.
#include "foundation/io/fileio/UnixFileWritingPath.h"

#include "foundation/io/fileio/FileLayerErrors.h"
#include "foundation/io/fileio/ThrowFileError.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace UnixPlatform {

void FileWritingPath::OpenExisting(const FileLocation& location) {
    Open(location, O_RDWR);
}

void FileWritingPath::OpenNew(const FileLocation& location) {
    OpenNew(location, 0666);
}

void FileWritingPath::OpenNew(const FileLocation& location, std::uint32_t creationMode) {
    Open(location, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, creationMode);
}

void FileWritingPath::OpenExistingOrNew(const FileLocation& location) {
    Open(location, O_RDWR | O_CREAT);
}

void FileWritingPath::OpenNewOrAsNew(const FileLocation& location) {
    Open(location, O_RDWR | O_CREAT | O_TRUNC);
}

void FileWritingPath::OpenNewOrAsNewAt(int folder, const char* name, const FileLocation& location) {
    Close();
    RecordLocation(location);
    const int descriptor =
        ::openat(folder, name, O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (descriptor == -1 && errno == ELOOP) throw SymbolicLinkInTheWay(location, ELOOP);
    if (descriptor == -1) ThrowError(location, errno);
    Adopt(descriptor);
}

void FileWritingPath::Open(const FileLocation& location, int flags, std::uint32_t creationMode) {
    Close();
    RecordLocation(location);
    const int descriptor =
        ::open(location.LibPath().begin(), flags | O_CLOEXEC, static_cast<mode_t>(creationMode));
    if (descriptor == -1) ThrowError(location, errno);
    Adopt(descriptor);
}

void FileWritingPath::Flush() const {
    if (::fsync(Descriptor()) != 0) ThrowError(Location(), errno);
}

void FileWritingPath::SetLength(std::uint64_t length) {
    if (length <= Length()) {
        if (::ftruncate(Descriptor(), static_cast<off_t>(length)) != 0)
            ThrowError(Location(), errno);
        return;
    }
    const char zero = 0;
    for (;;) {
        const ssize_t written = ::pwrite(Descriptor(), &zero, 1, static_cast<off_t>(length - 1));
        if (written == 1) return;
        if (written < 0 && errno == EINTR) continue;
        // A write that takes nothing would otherwise be asked again forever.
        ThrowError(Location(), written < 0 ? errno : EIO);
    }
}

void FileWritingPath::ThrowError(const FileLocation& location, int code) const {
    ::ThrowFileError(FileErrorMapping::WritingPath, location, code);
}

} // namespace UnixPlatform
