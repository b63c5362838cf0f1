// TlsClientSession: the TLS client side of one HTTPS connection of either HTTP engine: the
// context with its protocol options, cipher list and trust rule, the connection object over the
// connected socket, the handshake, and the release of both. The request engine reads the result
// codes; the GET engine turns a failure into Http_err_SSL (or rethrows the certificate error that
// the client-authentication check raised).
//
// Trust, the first rule that applies:
//   1. download-action transfer: nothing checked when untrusted sites are allowed or for a proxy
//      CONNECT; otherwise the download bundle alone, peer verification required and the
//      certificate matching the URL's host;
//   2. a tunnel CA file: that file alone, an expired certificate still trusted;
//   3. client-authentication mode (credentials require authentication or check the server):
//      every certificate of the relay's chain is checked against the credentials' trusted store
//      and a deployment certificate marks the relay recognised;
//   4. otherwise nothing is checked: TLS to a relay the deployment does not authenticate is
//      opportunistic.
#pragma once

#include "agent/net/http/tls/HttpsTrustSettings.h"
#include "agent/net/relayio/SocketReaderWriter.h"
#include "foundation/io/cryptoseam/CryptoTypes.h"

#include <exception>
#include <functional>
#include <optional>
#include <string>

struct ClientAuthenticationCredentials;
typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

// Result codes of the request engine's TLS steps.
enum TlsResultCode : int {
    TlsSucceeded = 0,
    TlsContextFailed = -11,
    TlsConnectionObjectFailed = -12,
    // The handshake failed on a certificate check or for another reason than the two below.
    TlsHandshakeFailed = -13,
    // The peer does not speak TLS: the library saw a protocol error or the connection failed.
    TlsNotSpoken = -14,
    TlsStopped = -100,
};

// The bundle and untrusted-sites choice that a download-action request brings with it, read by
// its own TLS set-up in place of the engine's process-wide ones.
struct DownloadTrust {
    FileLocation bundle;
    bool allowUntrustedSites = false;
};

struct TlsExchange {
    HttpsEngine engine = HttpsEngine::RequestEngine;
    // The request's own credentials; may be null (no client-authentication mode then).
    ClientAuthenticationCredentials* credentials = nullptr;
    bool downloadAction = false;
    bool requireTls12 = false;
    // HTTPS because the engine forced it (forceHttps, or a move to HTTPS), not the URL.
    bool forcedHttps = false;
    bool proxyConnect = false;
    // The URL's host: the server name indication of the GET engine and the name the
    // download-action rule checks.
    std::string hostName;
    // Set by a download-action request that assembled its own bundle.
    std::optional<DownloadTrust> downloadTrust;
    // The request engine's stop check: a failure while it says stop is recorded as TlsStopped.
    std::function<bool()> stopRequested;
};

// Which step failed, for the GET engine's message.
enum class TlsFailedStep { None, Context, ConnectionObject, ServerName, Handshake };

class TlsClientSession : public TlsConnection {
public:
    explicit TlsClientSession(TlsExchange exchange);
    // Shuts the connection down and frees it and the context.
    ~TlsClientSession() override;
    TlsClientSession(const TlsClientSession&) = delete;
    TlsClientSession& operator=(const TlsClientSession&) = delete;

    // Creates the context with its options and cipher list. TlsContextFailed when the library
    // cannot make one, or when the crypto binding is not the crypto library that the TLS library
    // itself uses (certificates made by one cannot be handed to the other).
    int Prepare();
    // Configures the trust rule, makes the connection object over `socket` and runs the
    // handshake. Prepare must have succeeded. A host check the download-action rule asks for
    // that cannot be set fails as TlsConnectionObjectFailed.
    int Connect(int socket);

    SSL* Connection() const noexcept { return ssl_; }
    // The connection's reading and writing once the handshake succeeded: a count, 0 at the end
    // of the stream (the peer's closing message), or -1; a connection closed without that
    // message is a -1, since what it ended may not be all the peer sent.
    int Read(char* buffer, int size) override;
    int Write(const char* data, int length) override;
    int Pending() const override;
    TlsFailedStep FailedStep() const noexcept { return failedStep_; }
    // The library's SSL_get_error result for the failed handshake.
    int HandshakeError() const noexcept { return handshakeError_; }
    // The certificate-verification error raised while checking the relay's chain, if any.
    std::exception_ptr VerificationError() const noexcept { return verificationError_; }

    // What the verification callbacks find in the connection's data slot.
    struct CallbackState {
        ClientAuthenticationCredentials* credentials = nullptr;
        HttpsEngine engine = HttpsEngine::RequestEngine;
        std::exception_ptr verificationError;
        // The chain was recognised by the deployment's client authority: the server is a peer
        // agent, whose own certificate is a client certificate.
        bool peerAgent = false;
    };

private:
    int Fail(TlsFailedStep step, int code);
    void ConfigureTrust();
    int Classify(int result);

    TlsExchange exchange_;
    HttpsTrustSettings settings_;
    SSL_CTX* context_ = nullptr;
    SSL* ssl_ = nullptr;
    CallbackState state_;
    TlsFailedStep failedStep_ = TlsFailedStep::None;
    int handshakeError_ = 0;
    std::exception_ptr verificationError_;
};

// A context of the agent's outgoing HTTPS connections, before any trust rule: the client method,
// the protocol options (no SSL 3 with `noSsl3`, TLS 1.2 alone with `tls12Only`) and the broad
// cipher list (a list the library rejects leaves its own); null when the library makes none. The
// caller frees it (TlsLibrary::FreeContext).
SSL_CTX* NewOutgoingContext(bool noSsl3, bool tls12Only);

// The engine's extra-data index of connection objects, made on first use under the engine's own
// lock; the two engines get two different indexes.
int GetClientAuthCredDataIndex(HttpsEngine engine);
// The certificate is not null and its first subject common name is "Client Certificate
// Authority" exactly.
bool IsClientCACert(X509* certificate);
// 1 for an expired certificate (error 10); otherwise the library's own verdict.
int verify_tunnel_callback(int preverified, X509_STORE_CTX* context);
// The client-authentication check of each certificate of the relay's chain, one per engine.
int verify_clientauth_callback(int preverified, X509_STORE_CTX* context);
int get_verify_clientauth_callback(int preverified, X509_STORE_CTX* context);
// The GET engine's client-certificate callback.
int client_cert_callback(SSL* ssl, X509** certificate, EVP_PKEY** key);
