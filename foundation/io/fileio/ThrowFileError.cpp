// The file-error mapping. The classes per error number and kind of object:
//
//   errno                    Path / ThrowFileError   WritingPath, Writer     Reader
//   EPERM, EACCES            FilePermissionError     FilePermissionError     FilePermissionError
//   ENOENT                   FileNotFoundError       FileNotFoundError       FileIOError
//   ENOTDIR, ENAMETOOLONG    DirectoryNotFoundError  DirectoryNotFoundError  FileIOError
//   EAGAIN                   FileLockError           FileLockError           FileIOError
//   ENOMEM, ENFILE, EMFILE   FileResourceError       FileResourceError       FileIOError
//   EEXIST                   FileIOError             FileExistsError         FileIOError
//   ENOSPC                   FileIOError             FileDiskFullError       FileIOError
//   EINVAL                   FileIOError             FileIOError / (Writer)  FileSeekError
//                                                    FileSeekError
//   endOfFileCode            FileIOError             FileIOError             EndOfFileError
//   anything else            FileIOError             FileIOError             FileIOError
#include "foundation/io/fileio/ThrowFileError.h"

#include "foundation/io/fileio/FileLayerErrors.h"
#include "foundation/io/filelocation/FileLocation.h"

namespace {

template <class Error>
[[noreturn]] void Raise(const FileLocation& location, int code) {
    throw Error(location, code);
}

// The classes that every mapping but the reader's shares.
void ThrowCommonError(const FileLocation& location, int code) {
    switch (code) {
    case ENOENT:
        Raise<FileNotFoundError>(location, code);
    case ENOTDIR:
    case ENAMETOOLONG:
        Raise<DirectoryNotFoundError>(location, code);
    case EAGAIN:
        Raise<FileLockError>(location, code);
    case ENOMEM:
    case ENFILE:
    case EMFILE:
        Raise<FileResourceError>(location, code);
    default:
        return;
    }
}

void ThrowWritingError(FileErrorMapping mapping, const FileLocation& location, int code) {
    switch (code) {
    case EEXIST:
        Raise<FileExistsError>(location, code);
    case ENOSPC:
        Raise<FileDiskFullError>(location, code);
    case EINVAL:
        if (mapping == FileErrorMapping::Writer) Raise<FileSeekError>(location, code);
        return;
    default:
        return;
    }
}

void ThrowReadingError(const FileLocation& location, int code) {
    if (code == EINVAL) Raise<FileSeekError>(location, code);
    if (code == endOfFileCode) Raise<EndOfFileError>(location, code);
}

} // namespace

void ThrowFileError(FileErrorMapping mapping, const FileLocation& location, int code) {
    if (code == 0) return;
    if (code == EPERM || code == EACCES) Raise<FilePermissionError>(location, code);
    if (mapping == FileErrorMapping::Reader) {
        ThrowReadingError(location, code);
    } else {
        ThrowCommonError(location, code);
        if (mapping != FileErrorMapping::Path) ThrowWritingError(mapping, location, code);
    }
    Raise<FileIOError>(location, code);
}

void ThrowFileError(const FileLocation& location, int code) {
    ThrowFileError(FileErrorMapping::Path, location, code);
}
