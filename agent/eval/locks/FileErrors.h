// FileErrors: turns a failed system call on a lock file into the system's file exception. Each
// function first writes the system's message for the error number to standard error (perror),
// then throws; neither returns.
#pragma once

class FileLocation;

namespace FileErrors {

// Prefix "OpenError". Throws by the error number: EPERM, EACCES → FilePermissionError; ENOENT →
// FileNotFoundError; EAGAIN → FileLockError; ENOMEM, ENFILE, EMFILE → FileResourceError;
// ENOTDIR, ENAMETOOLONG → DirectoryNotFoundError; anything else → FileIOError.
[[noreturn]] void ThrowOpenError(const FileLocation& location, int error);
// Prefix "LockError". Always throws FileIOError.
[[noreturn]] void ThrowLockError(const FileLocation& location, int error);

} // namespace FileErrors
