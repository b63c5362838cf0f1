// LockingDataLocation: the lock files beside protected data, and the test for a writer.
#include "agent/eval/locks/LockingDataLocation.h"

#include "agent/eval/locks/FileErrors.h"
#include "agent/eval/locks/LockFileCalls.h"
#include "files/storage/StoragePath.h"
#include "foundation/io/fileio/SystemCallRetry.h"

#include <cerrno>
#include <string>

namespace {

// The location's path with `suffix` appended to its bytes; a binary path stays binary.
FileLocation WithSuffix(const FileLocation& location, const char* suffix) {
    location.RequireNonEmpty();
    const UStringRef<Binary8Bit> bytes = location.BinaryPathRef();
    std::string path(reinterpret_cast<const char*>(bytes.begin()), bytes.SizeInUnits());
    path += suffix;
    if (location.IsBinary()) {
        const auto* begin = reinterpret_cast<const Binary8Bit::Unit*>(path.data());
        return UnixPlatform::FileLocation(UStringRef<Binary8Bit>(begin, begin + path.size()));
    }
    return FileLocation(EncodingCast<UStringRef<UTF8>>(path));
}

} // namespace

LockingDataLocation LockingDataLocation::MakeRoot() {
    return LockingDataLocation(StoragePath::GetStorageLocation());
}

FileLocation LockingDataLocation::WriteLockLocation() const {
    return WithSuffix(*this, ".write");
}

FileLocation LockingDataLocation::ReadLockLocation() const {
    return WithSuffix(*this, ".read");
}

bool LockingDataLocation::IsDataWriteLocked() const {
    const FileLocation lockFile = WriteLockLocation();
    // The process's own lock is never reported, and opening and closing the file would release it.
    if (LockFileCalls::HeldHere(lockFile)) return false;
    const FileWriteLock::FileDescriptor file = LockFileCalls::Open(lockFile, 0600);
    struct flock request = LockFileCalls::WholeFile(F_RDLCK);
    if (RETRY_fcntl(file.get(), F_GETLK, &request) == -1)
        FileErrors::ThrowLockError(lockFile, errno);
    return request.l_type != F_UNLCK;
}
