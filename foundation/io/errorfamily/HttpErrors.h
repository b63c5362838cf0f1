// The failures of the HTTP client transport: connecting, sending and receiving on sockets,
// malformed or short responses, proxies, redirections and authentication. Except for
// Http_err_SOCKET_WSOCK, which keeps one number, they carry no data: the class names the failure
// and is the text of what() and uwhat(). Http_err_SSL, the failure of the TLS layer, has its own
// header. Some kinds are raised by no operation of the system but are still classified by
// HandleDownloadException and copied by the exception copiers.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/io/errorfamily/ErrorFamilyCopiers.h"

#include <cstdint>

// The server refused the credentials offered.
class Http_err_AuthenticationFailed : public DebuggableException {};
// The server's response broke the HTTP protocol.
class Http_err_PROTOCOL : public DebuggableException {};
// The server's name could not be resolved or used.
class Http_err_BAD_SERVERNAME : public DebuggableException {};
// The socket layer could not be started.
class Http_err_SOCKET_START : public DebuggableException {};
// No socket could be created.
class Http_err_SOCKET_CREATE : public DebuggableException {};
// The connection to the server failed.
class Http_err_SOCKET_CONNECT : public DebuggableException {};
// Sending on the connection failed.
class Http_err_SOCKET_SEND : public DebuggableException {};
// Receiving on the connection failed.
class Http_err_SOCKET_RECEIVE : public DebuggableException {};
// The connection ended before the response was complete.
class Http_err_SHORT_RESPONSE : public DebuggableException {};
// The proxy refused or failed the connection.
class Http_err_PROXY_CONNECT : public DebuggableException {};
// The connection stayed silent for too long.
class Http_err_SOCKET_TIMEOUT : public DebuggableException {};
// The URL could not be used.
class Http_err_BAD_URL : public DebuggableException {};
// Memory ran out during a transfer.
class Http_err_MEMORY : public DebuggableException {};
// A redirection could not be followed.
class Http_err_URL_REDIRECTION : public DebuggableException {};
// A response other than 407 used chunked transfer coding, which is not read.
class Http_err_CHUNKED_TRANSFER : public DebuggableException {};

// A socket-layer failure with the layer's own error number, which is only carried along.
class Http_err_SOCKET_WSOCK : public DebuggableException {
public:
    explicit Http_err_SOCKET_WSOCK(std::int32_t code = 0) : code_(code) {}
    std::int32_t Code() const noexcept { return code_; }

private:
    std::int32_t code_;
};
