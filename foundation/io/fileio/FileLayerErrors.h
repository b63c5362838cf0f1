// The kinds of file error that the file layer itself raises, beyond the ones every part of the
// system shares (foundation/io/fileerrors/FileErrorKinds.h), and the one failure of the reading
// loop, which is not a FileIOError. Like their siblings, the FileIOError kinds carry no data of
// their own: the class names the failure, FileIOError's message names the class, the locations and
// the error number.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/io/fileerrors/FileErrorKinds.h"
#include "foundation/io/filelocation/FileLocationErrors.h"

// Something already exists where a new file was to be created exclusively.
class FileExistsError : public FileIOError {
public:
    using FileIOError::FileIOError;
};

// The system ran out of memory or of descriptors for the operation.
class FileResourceError : public FileIOError {
public:
    using FileIOError::FileIOError;
};

// A write found the file system full. A DiskFullError, so that code that catches the shared
// class sees it too.
class FileDiskFullError : public DiskFullError {
public:
    using DiskFullError::DiskFullError;
};

// An operation that needs an open file was asked of a closed path.
class FileNotOpenError : public FileIOError {
public:
    using FileIOError::FileIOError;
};

// A kind or time was asked of a file item that has no status: nothing could be looked up at
// its location.
class FileItemError : public FileIOError {
public:
    using FileIOError::FileIOError;
};

// A new file or named pipe could not be created (the empty location, or an open that failed
// without an error number).
class FileCreateFailed : public FileIOError {
public:
    using FileIOError::FileIOError;
};

// A new folder could not be created (the empty location).
class DirectoryCreateFailed : public FileIOError {
public:
    using FileIOError::FileIOError;
};

// No file or folder with a unique name could be made. No location; the code is the system's
// error number, or 0 when the name template itself was unusable (too long).
class CreateUniqueFileLocationFailed : public FileIOError {
public:
    explicit CreateUniqueFileLocationFailed(int code) : FileIOError(code) {}
};

// A status was needed where there is none. No location, code 0.
class InvalidStats : public FileIOError {
public:
    InvalidStats() : FileIOError(0) {}
};

// A symbolic link stands where a file or folder was to be written without following links.
// Names the link; the code is ELOOP.
class SymbolicLinkInTheWay : public FileIOError {
public:
    using FileIOError::FileIOError;
};

// Something other than a regular file (a folder, a named pipe, a device, a socket) stands where a
// file was to be read, found on the open descriptor. Names the path; the code is EISDIR for a
// folder and ENXIO for the rest.
class NotARegularFile : public FileIOError {
public:
    using FileIOError::FileIOError;
};

// A regular file that shares its content with another name (or has no name left) stands where a
// file was to be written in place: writing there would write into whatever the other names are.
// Names the path; the code is EMLINK.
class FileWithOtherNames : public FileIOError {
public:
    using FileIOError::FileIOError;
};

// A folder that a tree walk had entered was found moved elsewhere when the walk came back up
// through it: the walk stops rather than act in another part of the file system. Names the
// folder the walk came back to; code 0.
class FolderMovedError : public FileIOError {
public:
    using FileIOError::FileIOError;
};

// A reading loop was asked for bytes that the file no longer has.
class FileReadingLoopEndOfFileError : public DebuggableException {};

// Registers the copiers of the FileIOError kinds above, after the shared file errors' copiers,
// so that a copy keeps the most derived class. Registering again changes nothing. Returns true.
bool InitializeFileLayerErrorCopiers();

// Set once per program, before main, in every program that includes this header.
inline const bool fileLayerErrorCopiersInitialized = InitializeFileLayerErrorCopiers();
