// AutoSSL: one connection's TLS object, attached to a non-blocking socket, and the accept, read,
// peek and write calls on it. A call that has to wait for the socket returns 0 (accept returns
// normally); the caller waits for poll and calls again, and reading carries an unfinished
// handshake on. A write that returned 0 is repeated with the same bytes, which may have moved.
//
// The result of each call is checked by the library's error kind: none, or a wish to read or
// write, is no failure; the peer's closing message is SocketClosedError; a failed system call
// with nothing queued is the socket error of errno (SocketErrors.h); anything else throws the
// call's own class (SSLErrors.h) with the library's reasons.
#pragma once

#include "foundation/core/bytes/Buffer.h"
#include "foundation/io/platformhelpers/OwnedFile.h"

struct ssl_st;
struct ssl_ctx_st;

struct DisposeSSL {
    static void Dispose(ssl_st* ssl) noexcept;
};

using AutoSSL = Owned<ssl_st*, DisposeSSL>;

// A new connection object of the context. Throws SSL_new_Failed.
AutoSSL CreateSSL(ssl_ctx_st* context);
// Throws SSL_set_fd_Failed.
void SSLSetFD(ssl_st* ssl, int descriptor);
// Runs the server's handshake as far as the socket allows. Throws SSL_accept_Failed.
void SSLAccept(ssl_st* ssl);
// Move bytes between the window and the connection, advancing the window's cursor by the count
// returned (0: nothing now). Peeking leaves the bytes readable.
unsigned SSLRead(ssl_st* ssl, Buffer& window);
unsigned SSLPeek(ssl_st* ssl, Buffer& window);
unsigned SSLWrite(ssl_st* ssl, ConstBuffer& window);

// The result check of a call that returned `result`, throwing `Failure` for the library's own
// errors.
template <class Failure>
void ThrowSSLError(ssl_st* ssl, int result);
