// The registration of the file errors' copiers, in an order that puts every base class before
// the classes derived from it (the copier registered last is tried first).
#include "foundation/io/fileerrors/FileErrorCopiers.h"

#include "foundation/io/fileerrors/BadFileNameError.h"
#include "foundation/io/fileerrors/FileErrorKinds.h"
#include "foundation/io/fileerrors/FormatError.h"
#include "foundation/text/errors/ExceptionCopier.h"

bool InitializeFileErrorCopiers() {
    RegisterExceptionCopier<FileIOError>();
    RegisterExceptionCopier<FormatError>();
    RegisterExceptionCopier<BadFileNameError>();
    RegisterExceptionCopier<DirectoryFoundError>();
    RegisterExceptionCopier<DirectoryNotFoundError>();
    RegisterExceptionCopier<DiskFullError>();
    RegisterExceptionCopier<EndOfFileError>();
    RegisterExceptionCopier<FileBusyError>();
    RegisterExceptionCopier<FileCopyError>();
    RegisterExceptionCopier<FileFoundError>();
    RegisterExceptionCopier<FileLockError>();
    RegisterExceptionCopier<FileMoveError>();
    RegisterExceptionCopier<FileNotFoundError>();
    RegisterExceptionCopier<FilePermissionError>();
    RegisterExceptionCopier<FileSeekError>();
    return true;
}
