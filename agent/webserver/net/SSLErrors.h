// The failures of the server's TLS objects. OpenSSLError (the crypto binding's base) carries the
// reasons the library queued for the failing call; the classes below add nothing but their names.
// SocketClosedError reports that the peer ended a connection in an orderly way.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/io/cryptoseam/OpenSSLError.h"

// An explicit cipher list that leaves no cipher.
class SetSSLCipherListFailure : public OpenSSLError {};
class SSL_new_Failed : public OpenSSLError {};
class SSL_set_fd_Failed : public OpenSSLError {};
class SSL_accept_Failed : public OpenSSLError {};
class SSL_read_Failed : public OpenSSLError {};
class SSL_peek_Failed : public OpenSSLError {};
class SSL_write_Failed : public OpenSSLError {};
// The crypto library bound at run time is not the one the TLS library was linked with: keys and
// certificates of the one cannot be handed to the other.
class TLSLibraryMismatch : public OpenSSLError {};

// The peer closed the connection in order (a plain read of nothing, TLS's closing message).
class SocketClosedError : public DebuggableException {};
