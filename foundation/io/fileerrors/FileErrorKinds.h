// The kinds of FileIOError that the file layer throws. None carries data of its own: the class
// names the kind of failure, and FileIOError's message names the class, the locations and the
// error number. Each is made with the location or locations involved and the error number.
#pragma once

#include "foundation/io/fileerrors/FileIOError.h"

// A folder is in the way where a file, or nothing, was expected.
class DirectoryFoundError : public FileIOError {
public:
    using FileIOError::FileIOError;
};

// A folder that should exist does not.
class DirectoryNotFoundError : public FileIOError {
public:
    using FileIOError::FileIOError;
};

// The file system has no room left.
class DiskFullError : public FileIOError {
public:
    using FileIOError::FileIOError;
};

// A read went past the end of the file.
class EndOfFileError : public FileIOError {
public:
    using FileIOError::FileIOError;
};

// The file is in use and cannot be changed now.
class FileBusyError : public FileIOError {
public:
    using FileIOError::FileIOError;
};

// Copying a file to another location failed.
class FileCopyError : public FileIOError {
public:
    using FileIOError::FileIOError;
};

// A file is in the way where nothing was expected.
class FileFoundError : public FileIOError {
public:
    using FileIOError::FileIOError;
};

// The file could not be locked.
class FileLockError : public FileIOError {
public:
    using FileIOError::FileIOError;
};

// Moving or renaming a file failed.
class FileMoveError : public FileIOError {
public:
    using FileIOError::FileIOError;
};

// The file does not exist.
class FileNotFoundError : public FileIOError {
public:
    using FileIOError::FileIOError;
    // No location and no error number.
    FileNotFoundError() : FileIOError(0) {}
};

// The process may not do this to the file.
class FilePermissionError : public FileIOError {
public:
    using FileIOError::FileIOError;
};

// Moving to a position in the file failed.
class FileSeekError : public FileIOError {
public:
    using FileIOError::FileIOError;
};
