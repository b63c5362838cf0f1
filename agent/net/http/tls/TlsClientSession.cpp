// The TLS set-up of one HTTPS connection, its verification callbacks and the data slot through
// which the callbacks find the request's credentials.
#include "agent/net/http/tls/TlsClientSession.h"

#include "agent/crypto/certificates/Certificates.h"
#include "agent/crypto/revocations/ComputerIndirectRevocation.h"
#include "agent/crypto/stores/CertificateStacks.h"
#include "agent/crypto/stores/CertificateStores.h"
#include "agent/net/http/auth/ClientAuthenticationCredentials.h"
#include "agent/net/http/tls/TlsBinding.h"
#include "agent/net/http/tls/TlsFiles.h"
#include "agent/net/http/tls/TlsLibrary.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"

#include <arpa/inet.h>

#include <cstring>
#include <mutex>
#include <utility>

namespace {

constexpr int certificateHasExpired = 10; // X509_V_ERR_CERT_HAS_EXPIRED
constexpr int certificateNotYetValid = 9; // X509_V_ERR_CERT_NOT_YET_VALID
constexpr int anyPurpose = 7;             // X509_PURPOSE_ANY

struct DataIndexSlot {
    std::mutex clientCredentialDataIndexLock;
    int clientAuthCredSSLDataIdx = -1;
};

DataIndexSlot& EngineDataIndex(HttpsEngine engine) {
    static DataIndexSlot requestEngine;
    static DataIndexSlot getEngine;
    return engine == HttpsEngine::GetEngine ? getEngine : requestEngine;
}

TlsClientSession::CallbackState* StateOfContext(X509_STORE_CTX* context, HttpsEngine engine) {
    void* ssl =
        Crypto().X509_STORE_CTX_get_ex_data(context, TlsLibrary::ConnectionIndexOfStoreContext());
    if (!ssl) return nullptr;
    return static_cast<TlsClientSession::CallbackState*>(
        TlsLibrary::GetData(static_cast<SSL*>(ssl), GetClientAuthCredDataIndex(engine)));
}

int TimeTolerantVerdict(int preverified, X509_STORE_CTX* context) {
    const int error = Crypto().X509_STORE_CTX_get_error(context);
    if (error == certificateNotYetValid || error == certificateHasExpired) return 1;
    return preverified;
}

// One certificate of the relay's chain against the request's trusted store.
int CheckRelayCertificate(int preverified, X509_STORE_CTX* context, HttpsEngine engine) {
    TlsClientSession::CallbackState* state = StateOfContext(context, engine);
    X509* current = Crypto().X509_STORE_CTX_get_current_cert(context);
    if (!current || !state || !state->credentials) return TimeTolerantVerdict(preverified, context);
    ClientAuthenticationCredentials& credentials = *state->credentials;
    bool indirectlyRevoked = false;
    if (credentials.trustedStore.Get()) {
        try {
            if (engine == HttpsEngine::GetEngine)
                indirectlyRevoked =
                    IsComputerIndirectlyRevoked(current, credentials.trustedStore.Get());
            AutoX509Stack untrusted = CreateX509Stack();
            if (credentials.caCertificate.Get())
                PushX509(untrusted, credentials.caCertificate.Get());
            BuildVerifiedChain(credentials.trustedStore.Get(), current, untrusted.Get(),
                               anyPurpose);
            if (IsServerSigningCertificate(current)) {
                AddToX509_STOREIfNecessary(credentials.trustedStore.Get(), current);
                credentials.serverRecognised = true;
                return 1;
            }
            if (IsClientCACert(current)) {
                credentials.serverRecognised = true;
                state->peerAgent = true;
                return 1;
            }
            if (!credentials.authenticationRequired) return 1;
            // An authority of the relay's chain that the store vouches for passes; the relay's
            // own certificate (depth 0) must name a relay, unless the chain is a peer agent's
            // under the deployment's client authority (its certificate verified above).
            if (indirectlyRevoked) return 0;
            return Crypto().X509_STORE_CTX_get_error_depth(context) > 0 || state->peerAgent ? 1 : 0;
        } catch (...) {
            // The library's callback cannot carry the error: keep it for the engine, which
            // abandons the handshake and reports it.
            state->verificationError = std::current_exception();
            return 0;
        }
    }
    if (!credentials.authenticationRequired) return 1;
    if (indirectlyRevoked) return 0;
    return TimeTolerantVerdict(preverified, context);
}

// A text with a NUL byte in it is no address: read up to the NUL it would be another host.
bool IsIpAddress(const std::string& host) {
    unsigned char address[16];
    if (host.find('\0') != std::string::npos) return false;
    return inet_pton(AF_INET, host.c_str(), address) == 1 ||
           inet_pton(AF_INET6, host.c_str(), address) == 1;
}

// Makes the handshake check that the peer's certificate names `host`, an address or a DNS name
// (the whole text: a name the check cannot take is refused). False when the check is not set.
bool SetExpectedHost(X509_VERIFY_PARAM* parameters, const std::string& host) {
    if (!parameters) return false;
    if (IsIpAddress(host))
        return Crypto().X509_VERIFY_PARAM_set1_ip_asc(parameters, host.c_str()) == 1;
    return Crypto().X509_VERIFY_PARAM_set1_host(parameters, host.data(), host.size()) == 1;
}

} // namespace

SSL_CTX* NewOutgoingContext(bool noSsl3, bool tls12Only) {
    TlsLibrary::Initialise();
    SSL_CTX* context = TlsLibrary::NewClientContext();
    if (!context) return nullptr;
    TlsLibrary::SetProtocolOptions(context, noSsl3, tls12Only);
    // A rejected list leaves the library's own.
    TlsLibrary::SetCipherList(context, TlsLibrary::cBroaderCiphers);
    return context;
}

int GetClientAuthCredDataIndex(HttpsEngine engine) {
    DataIndexSlot& slot = EngineDataIndex(engine);
    std::lock_guard<std::mutex> hold(slot.clientCredentialDataIndexLock);
    if (slot.clientAuthCredSSLDataIdx == -1) {
        static char name[] = "ClientAuthCredData";
        slot.clientAuthCredSSLDataIdx = Crypto().CRYPTO_get_ex_new_index(
            TlsLibrary::ConnectionDataClass(), 0, name, nullptr, nullptr, nullptr);
    }
    return slot.clientAuthCredSSLDataIdx;
}

bool IsClientCACert(X509* certificate) {
    if (!certificate) return false;
    static constexpr char expected[] = "Client Certificate Authority";
    const ConstData name = CommonName(certificate);
    return name.Size() == sizeof(expected) - 1 &&
           std::memcmp(name.Start(), expected, name.Size()) == 0;
}

int verify_tunnel_callback(int preverified, X509_STORE_CTX* context) {
    if (Crypto().X509_STORE_CTX_get_error(context) == certificateHasExpired) return 1;
    return preverified;
}

int verify_clientauth_callback(int preverified, X509_STORE_CTX* context) {
    return CheckRelayCertificate(preverified, context, HttpsEngine::RequestEngine);
}

int get_verify_clientauth_callback(int preverified, X509_STORE_CTX* context) {
    return CheckRelayCertificate(preverified, context, HttpsEngine::GetEngine);
}

int client_cert_callback(SSL* ssl, X509** certificate, EVP_PKEY** key) {
    if (!certificate || !key) return -1;
    auto* state = static_cast<TlsClientSession::CallbackState*>(
        TlsLibrary::GetData(ssl, GetClientAuthCredDataIndex(HttpsEngine::GetEngine)));
    if (!state || !state->credentials) return -1;
    ClientAuthenticationCredentials& credentials = *state->credentials;
    if (credentials.serverRecognised) {
        if (!credentials.certificate.Get() || !credentials.privateKey.Get()) return 0;
        try {
            AutoEVP_PKEY keyCopy = DuplicatePrivateKey(credentials.privateKey.Get());
            X509* certificateCopy = Crypto().X509_dup(credentials.certificate.Get());
            if (!certificateCopy) return -1;
            *certificate = certificateCopy;
            *key = keyCopy.Release();
            return 1;
        } catch (...) {
            return -1;
        }
    }
    if (!credentials.authenticationRequired) return 0;
    return -1;
}

TlsClientSession::TlsClientSession(TlsExchange exchange) : exchange_(std::move(exchange)) {
    state_.credentials = exchange_.credentials;
    state_.engine = exchange_.engine;
}

TlsClientSession::~TlsClientSession() {
    if (ssl_) TlsLibrary::ShutDownAndFree(ssl_);
    if (context_) TlsLibrary::FreeContext(context_);
}

int TlsClientSession::Fail(TlsFailedStep step, int code) {
    failedStep_ = step;
    if (code != TlsContextFailed && exchange_.stopRequested && exchange_.stopRequested())
        return TlsStopped;
    return code;
}

int TlsClientSession::Prepare() {
    if (!CryptoBindingMatchesTlsLibrary()) return Fail(TlsFailedStep::Context, TlsContextFailed);
    const bool noSsl3 = Crypto().FIPS_mode() != 0 ||
                        (exchange_.forcedHttps && !exchange_.proxyConnect) ||
                        exchange_.requireTls12;
    context_ = NewOutgoingContext(noSsl3, exchange_.requireTls12);
    if (!context_) return Fail(TlsFailedStep::Context, TlsContextFailed);
    return TlsSucceeded;
}

void TlsClientSession::ConfigureTrust() {
    settings_ = ReadHttpsTrustSettings(exchange_.engine);
    if (exchange_.downloadAction) {
        const DownloadTrust trust = exchange_.downloadTrust.value_or(
            DownloadTrust{settings_.downloadCABundle, settings_.allowUntrustedSites});
        if (trust.allowUntrustedSites || exchange_.proxyConnect) return;
        // A file that does not load (or none at all) shows as a failed handshake.
        if (!trust.bundle.IsEmpty()) TlsFiles::LoadTrustFile(context_, trust.bundle);
        TlsLibrary::RequirePeerVerification(context_, nullptr);
        return;
    }
    if (!settings_.tunnelCAFile.IsEmpty()) {
        TlsFiles::LoadTrustFile(context_, settings_.tunnelCAFile);
        TlsLibrary::RequirePeerVerification(context_, verify_tunnel_callback);
        return;
    }
    ClientAuthenticationCredentials* credentials = exchange_.credentials;
    if (!credentials || !(credentials->authenticationRequired || credentials->checkServer)) return;
    credentials->serverRecognised = false;
    const bool getEngine = exchange_.engine == HttpsEngine::GetEngine;
    TlsLibrary::RequirePeerVerification(context_, getEngine ? get_verify_clientauth_callback
                                                            : verify_clientauth_callback);
    if (getEngine) {
        TlsLibrary::SetClientCertificateCallback(context_, client_cert_callback);
    } else if (credentials->certificate.Get() && credentials->privateKey.Get()) {
        TlsLibrary::UseCertificate(context_, credentials->certificate.Get());
        TlsLibrary::UsePrivateKey(context_, credentials->privateKey.Get());
    }
    if (credentials->caCertificate.Get()) {
        X509* copy = Crypto().X509_dup(credentials->caCertificate.Get());
        if (copy) TlsLibrary::AddExtraChainCertificate(context_, copy);
    }
}

int TlsClientSession::Connect(int socket) {
    ConfigureTrust();
    ssl_ = TlsLibrary::NewConnection(context_);
    if (!ssl_) return Fail(TlsFailedStep::ConnectionObject, TlsConnectionObjectFailed);
    const bool getEngine = exchange_.engine == HttpsEngine::GetEngine;
    if (getEngine && !TlsLibrary::SetServerName(ssl_, exchange_.hostName.c_str()))
        return Fail(TlsFailedStep::ServerName, TlsHandshakeFailed);
    const bool untrusted = exchange_.downloadTrust ? exchange_.downloadTrust->allowUntrustedSites
                                                   : settings_.allowUntrustedSites;
    const bool checksHost = exchange_.downloadAction && !exchange_.proxyConnect && !untrusted;
    // A check that cannot be set would leave any certificate of the bundle good for any host.
    if (checksHost && !SetExpectedHost(TlsLibrary::VerifyParameters(ssl_), exchange_.hostName))
        return Fail(TlsFailedStep::ConnectionObject, TlsConnectionObjectFailed);
    ClientAuthenticationCredentials* credentials = exchange_.credentials;
    if (credentials && (credentials->authenticationRequired || credentials->checkServer) &&
        !(getEngine && exchange_.downloadAction))
        TlsLibrary::SetData(ssl_, GetClientAuthCredDataIndex(exchange_.engine), &state_);
    TlsLibrary::AttachSocket(ssl_, socket);
    const int result = TlsLibrary::Handshake(ssl_);
    if (result > 0) return TlsSucceeded;
    handshakeError_ = TlsLibrary::ErrorOf(ssl_, result);
    verificationError_ = state_.verificationError;
    return Fail(TlsFailedStep::Handshake, Classify(handshakeError_));
}

int TlsClientSession::Classify(int sslError) {
    // A certificate the checks refused is no sign that the peer lacks TLS: retrying it in clear
    // text would give up the check.
    if (verificationError_ || !TlsLibrary::VerifyResultIsOk(TlsLibrary::VerifyResult(ssl_)))
        return TlsHandshakeFailed;
    // A peer that closes the connection during the handshake does not speak TLS either.
    if (TlsLibrary::IsEndOfStream(sslError)) return TlsNotSpoken;
    if (TlsLibrary::IsProtocolOrSystemError(sslError)) return TlsNotSpoken;
    return TlsHandshakeFailed;
}

int TlsClientSession::Read(char* buffer, int size) {
    const int count = TlsLibrary::Read(ssl_, buffer, size);
    if (count > 0) return count;
    // Only the peer's closing message ends the stream; a connection closed without it (a cut
    // stream) fails like any other error.
    const bool ended = TlsLibrary::IsEndOfStream(TlsLibrary::ErrorOf(ssl_, count));
    // The failure's entries would otherwise be taken for the next TLS failure of this thread.
    Crypto().ERR_clear_error();
    return ended ? 0 : -1;
}

int TlsClientSession::Pending() const {
    return ssl_ ? TlsLibrary::Pending(ssl_) : 0;
}

int TlsClientSession::Write(const char* data, int length) {
    const int count = TlsLibrary::Write(ssl_, data, length);
    if (count > 0) return count;
    Crypto().ERR_clear_error();
    return -1;
}
