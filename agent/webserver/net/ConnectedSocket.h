// ConnectedSocket: one accepted connection of the HTTPS server: its descriptor, its TLS object
// once started, the server's shared TLS context, the peer's address and the cached verdict of
// peer admission. The first Read starts the connection: TLS when the server has a context (or,
// when plain HTTP shares the TLS port, when the first byte is not the capital letter that
// begins an HTTP method), plain otherwise. Only the server's thread uses a connection.
//
// A connection moves (the descriptor and the TLS object go with it, the context gains an owner)
// and closes exactly once, in the object that holds it last.
#pragma once

#include "agent/webserver/config/HTTPServerConfiguration.h"
#include "agent/webserver/net/AutoSSL.h"
#include "agent/webserver/net/Sockets.h"
#include "foundation/core/bytes/Buffer.h"
#include "foundation/io/cryptoseam/AutoX509.h"
#include "foundation/io/cryptoseam/CryptoTypes.h"
#include "foundation/io/net/IPAddressUnified.h"

#include <cstdint>
#include <memory>

struct ssl_ctx_st;

class ConnectedSocket {
public:
    // The admission verdict on the peer's certificate.
    enum ClientCertificateState : std::uint32_t { NotChecked = 0, Valid = 1, Invalid = 2 };

    ConnectedSocket() = default;
    // Takes the descriptor, shares the context (null: no TLS) and keeps the peer's address and
    // the configuration's allowPlainHTTP. No system call.
    ConnectedSocket(AutoSOCKET socket, std::shared_ptr<ssl_ctx_st> context,
                    const IPAddressUnified& clientAddress,
                    const HTTPServerConfiguration& configuration);
    ConnectedSocket(ConnectedSocket&&) noexcept = default;
    ConnectedSocket& operator=(ConnectedSocket&& other) noexcept;
    // Reset, then the context's owner is dropped.
    ~ConnectedSocket();

    // What is available now into the window's room (0 for a full window, without starting the
    // connection); starts the connection first. A plain connection whose peer closed throws
    // SocketClosedError; with TLS, 0 means that the library waits for the socket.
    unsigned Read(Buffer& window);
    // What can be written now of the window (0 for an empty one). With TLS the whole window or
    // nothing. Does not start the connection.
    unsigned Write(ConstBuffer& window);
    // As Read, leaving the bytes in place; 0 is returned, not thrown. Does not start.
    unsigned Peek(Buffer& window);
    // Decrypted bytes wait inside the TLS object, which poll cannot see.
    bool IsSSLPending() const;
    // The peer's certificate; empty without TLS or when the peer sent none.
    AutoX509 GetClientCertificate() const;
    // The peer's chain, owned by the TLS object; null without TLS.
    OPENSSL_STACK* GetClientCertificateChain() const;
    const IPAddressUnified& GetClientIPAddress() const { return clientAddress; }
    int Descriptor() const { return socket.Get(); }
    bool IsStarted() const { return initialized; }
    // Not yet started, or with TLS whose handshake is not complete.
    bool InHandshake() const;
    bool HasTLS() const { return static_cast<bool>(ssl); }
    ssl_st* TLSObject() const { return ssl.Get(); }
    // Closes now: the closing message of TLS as far as the socket takes it, a half-close of the
    // sending side (a failure is logged, "Socket shutdown error: {msg}"), then the TLS object
    // and the descriptor are freed. A second Reset does nothing.
    void Reset();

    AutoSOCKET socket;
    AutoSSL ssl;
    std::shared_ptr<ssl_ctx_st> sslContext;
    IPAddressUnified clientAddress;
    bool initialized = false;
    bool allowPlainHTTP = false;
    std::uint32_t clientCertificateState = NotChecked;

private:
    // Decides between TLS and plain and, for TLS, starts the handshake.
    void Start();
};
