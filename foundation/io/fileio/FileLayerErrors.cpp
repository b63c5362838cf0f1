// The registration of the file layer's own error copiers. The shared file errors are registered
// first, so that every base class comes before the classes derived from it (the copier
// registered last is tried first).
#include "foundation/io/fileio/FileLayerErrors.h"

#include "foundation/text/errors/ExceptionCopier.h"

bool InitializeFileLayerErrorCopiers() {
    InitializeFileErrorCopiers();
    RegisterExceptionCopier<FileExistsError>();
    RegisterExceptionCopier<FileResourceError>();
    RegisterExceptionCopier<FileDiskFullError>();
    RegisterExceptionCopier<FileNotOpenError>();
    RegisterExceptionCopier<FileItemError>();
    RegisterExceptionCopier<InvalidStats>();
    RegisterExceptionCopier<FileCreateFailed>();
    RegisterExceptionCopier<DirectoryCreateFailed>();
    RegisterExceptionCopier<CreateUniqueFileLocationFailed>();
    RegisterExceptionCopier<SymbolicLinkInTheWay>();
    RegisterExceptionCopier<NotARegularFile>();
    RegisterExceptionCopier<FileWithOtherNames>();
    RegisterExceptionCopier<FolderMovedError>();
    RegisterExceptionCopier<FileReadingLoopEndOfFileError>();
    return true;
}
