// The registration of the error family's copiers. The copier registered last is tried first, so
// the order puts std::exception first and every base before its derived classes (FileIOError
// before its kinds, HttpRestartableBadHttpStatus before HttpRestartableServerBusy).
#include "foundation/io/errorfamily/ErrorFamilyCopiers.h"

#include "foundation/io/errorfamily/DownloadErrors.h"
#include "foundation/io/errorfamily/HttpErrors.h"
#include "foundation/io/errorfamily/Http_err_SSL.h"
#include "foundation/io/fileerrors/BadFileNameError.h"
#include "foundation/io/fileerrors/FileErrorKinds.h"
#include "foundation/io/fileerrors/FormatError.h"
#include "foundation/text/errors/ExceptionCopier.h"
#include "foundation/text/errors/ExceptionPL.h"

#include <exception>

namespace {

template <class... T>
void RegisterCopiers() {
    (RegisterExceptionCopier<T>(), ...);
}

} // namespace

bool InitializeExceptionCopiers() {
    RegisterCopiers<std::exception, ExceptionPL, Http_err_AuthenticationFailed, Http_err_PROTOCOL,
                    Http_err_BAD_SERVERNAME, Http_err_SOCKET_START, Http_err_SOCKET_CREATE,
                    Http_err_SOCKET_CONNECT, Http_err_SOCKET_SEND, Http_err_SOCKET_RECEIVE,
                    Http_err_SHORT_RESPONSE, Http_err_SSL, Http_err_PROXY_CONNECT,
                    Http_err_SOCKET_WSOCK, Http_err_SOCKET_TIMEOUT, Http_err_BAD_URL,
                    Http_err_MEMORY, DownloadInactivityTimeout>();
    RegisterCopiers<FileIOError, FormatError, BadFileNameError, DirectoryFoundError,
                    DirectoryNotFoundError, DiskFullError, EndOfFileError, FileBusyError,
                    FileCopyError, FileFoundError, FileLockError, FileMoveError, FileNotFoundError,
                    FilePermissionError, FileSeekError>();
    RegisterCopiers<HttpHandlerKilled, HttpHandlerCANCEL, HttpHandlerPAUSE,
                    HttpRestartableHashMismatch, HttpRestartableBadContent,
                    HttpRestartableBadHttpStatus, HttpRestartableServerBusy,
                    HttpRestartableSizeMismatch, HttpRestartableBadRangeSpecifier,
                    HttpRestartableDiskLimitExceeded, HttpRestartableDiskFreeExceeded,
                    Http_err_URL_REDIRECTION>();
    return true;
}
