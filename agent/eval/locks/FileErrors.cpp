// FileErrors: the file exceptions of failed calls on lock files.
#include "agent/eval/locks/FileErrors.h"

#include "foundation/io/fileerrors/FileErrorKinds.h"
#include "foundation/io/fileio/FileLayerErrors.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <cerrno>
#include <cstdio>

namespace {

void Report(const char* prefix, int error) {
    errno = error;
    std::perror(prefix);
}

} // namespace

namespace FileErrors {

void ThrowOpenError(const FileLocation& location, int error) {
    Report("OpenError", error);
    switch (error) {
    case EPERM:
    case EACCES:
        throw FilePermissionError(location, error);
    case ENOENT:
        throw FileNotFoundError(location, error);
    case EAGAIN:
        throw FileLockError(location, error);
    case ENOMEM:
    case ENFILE:
    case EMFILE:
        throw FileResourceError(location, error);
    case ENOTDIR:
    case ENAMETOOLONG:
        throw DirectoryNotFoundError(location, error);
    default:
        throw FileIOError(location, error);
    }
}

void ThrowLockError(const FileLocation& location, int error) {
    Report("LockError", error);
    throw FileIOError(location, error);
}

} // namespace FileErrors
