// The classification of a failed transfer's exception into an error name or detail text.
#include "foundation/io/errorfamily/HandleDownloadException.h"

#include "foundation/io/errorfamily/DownloadErrors.h"
#include "foundation/io/errorfamily/HttpErrors.h"
#include "foundation/io/errorfamily/Http_err_SSL.h"
#include "foundation/text/errors/CopiedStdException.h"

#include <exception>

namespace {

// The rows of the classification whose name is the class name, in the order they are tested:
// each row is tried only when the earlier rows did not match.
template <class T, class... Rest>
bool NameOfFamilyError(CopiedUString<UTF8>& name) {
    try {
        throw;
    } catch (const T& e) {
        name = e.uwhat();
        return true;
    } catch (...) {
        if constexpr (sizeof...(Rest) > 0) {
            return NameOfFamilyError<Rest...>(name);
        } else {
            return false;
        }
    }
}

} // namespace

void HandleDownloadException(CopiedUString<UTF8>& name, CopiedUString<UTF8>& detail) {
    try {
        throw;
    } catch (const HttpHandlerKilled&) {
        throw;
    } catch (const HttpHandlerCANCEL&) {
        throw;
    } catch (...) {
        // Handled below, row by row.
    }
    if (NameOfFamilyError<DownloadInactivityTimeout, Http_err_SOCKET_START, Http_err_SOCKET_CREATE,
                          Http_err_SOCKET_CONNECT, Http_err_SOCKET_SEND, Http_err_SOCKET_RECEIVE,
                          Http_err_SHORT_RESPONSE, Http_err_SSL, Http_err_SOCKET_WSOCK,
                          HttpRestartableBadRangeSpecifier, HttpRestartableServerBusy,
                          HttpRestartableBadHttpStatus, HttpRestartableBadContent,
                          HttpRestartableSizeMismatch, HttpRestartableHashMismatch,
                          HttpRestartableDiskLimitExceeded, HttpRestartableDiskFreeExceeded,
                          Http_err_AuthenticationFailed, Http_err_PROTOCOL, Http_err_MEMORY,
                          Http_err_BAD_SERVERNAME, Http_err_BAD_URL, Http_err_PROXY_CONNECT,
                          HttpHandlerPAUSE, Http_err_SOCKET_TIMEOUT, Http_err_URL_REDIRECTION>(
            name))
        return;
    try {
        throw;
    } catch (const std::exception& e) {
        detail = CopiedStdException::From(e).uwhat();
    } catch (...) {
        name = U8("Unexpected communications error");
    }
}
