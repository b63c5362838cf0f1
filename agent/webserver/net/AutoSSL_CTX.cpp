// The server's TLS contexts: the shared policy steps and the factories over them. Every libssl
// call goes through the TLS library's seam; the crypto library is reached through Crypto().
#include "agent/webserver/net/AutoSSL_CTX.h"

#include "agent/crypto/CryptoInitialisationState.h"
#include "agent/net/http/tls/TlsBinding.h"
#include "agent/net/http/tls/TlsFiles.h"
#include "agent/net/http/tls/TlsLibrary.h"
#include "agent/webserver/config/HTTPServerLogger.h"
#include "agent/webserver/net/SSLErrors.h"
#include "agent/webserver/tls/DiffieHellman.h"
#include "agent/webserver/tls/TLSCipherList.h"
#include "foundation/formats/hashing/SecureRandom.h"
#include "foundation/io/fileio/UnixFileInfo.h"

#include <vector>

namespace {

// Serves both as the number of random bytes drawn and as the length given to the library, which
// takes at most 32.
constexpr unsigned cSessionIdContextSize = 16;

// A new context of the server method with nothing set yet.
AutoSSL_CTX NewContext() {
    // Comes before the first library call, because certificates, keys and groups made through
    // Crypto() are later handed to the TLS library, and both must agree on those objects.
    if (!CryptoBindingMatchesTlsLibrary()) throw TLSLibraryMismatch();
    TlsLibrary::Initialise();
    // A null result is thrown before the owner is made, so the factories can use Get() without a
    // test of their own.
    return AutoSSL_CTX(ThrowSSLError(TlsLibrary::NewServerContext()));
}

// The steps after the key material: the cipher list, the policy and the certificate request.
void Finish(ssl_ctx_st* context, AutoNullTerminated<Local8Bit> ciphers, bool tls12Only,
            bool requestClientCertificate) {
    SetCiphers(context, ciphers);
    SetOptions(context, tls12Only);
    if (requestClientCertificate) RequestClientCertificate(context);
}

bool Exists(const FileLocation& file) {
    UnixPlatform::UnixFileInfo info;
    info.Set(file);
    return info.Exists();
}

// The key may sit in the certificate file: when the key file is absent, the certificate file is
// read a second time for the key. A key file that exists but cannot be used gets no such second
// chance and throws.
void LoadPEMFiles(ssl_ctx_st* context, const FileLocation& certificateFile,
                  const FileLocation& privateKeyFile) {
    ThrowSSLError(int(TlsFiles::UseCertificateChainFile(context, certificateFile)));
    const FileLocation& keyFile = Exists(privateKeyFile) ? privateKeyFile : certificateFile;
    ThrowSSLError(int(TlsFiles::UsePrivateKeyFile(context, keyFile, false)));
}

// A DER file holds a single certificate and nothing beside it, so no chain is loaded and there is
// no fallback to the certificate file for the key. A missing key file therefore fails here.
void LoadDERFiles(ssl_ctx_st* context, const FileLocation& certificateFile,
                  const FileLocation& privateKeyFile) {
    ThrowSSLError(int(TlsFiles::UseCertificateFile(context, certificateFile, true)));
    ThrowSSLError(int(TlsFiles::UsePrivateKeyFile(context, privateKeyFile, true)));
}

} // namespace

void DisposeSSL_CTX::Dispose(ssl_ctx_st* context) noexcept {
    if (context) TlsLibrary::FreeContext(context);
}

ssl_ctx_st* ThrowSSLError(ssl_ctx_st* context) {
    if (!context) throw OpenSSLError();
    return context;
}

long ThrowSSLError(long result) {
    if (result == 0) throw OpenSSLError();
    return result;
}

// Zero alone counts as failure; a negative result goes back to the caller unchanged.
int ThrowSSLError(int result) {
    if (result == 0) throw OpenSSLError();
    return result;
}

// Runs on a context its caller already owns. When a step throws, the steps before it stay applied,
// and the caller's AutoSSL_CTX frees the context as the exception passes.
void SetOptions(ssl_ctx_st* context, bool tls12Only) {
    ThrowSSLError(int(TlsLibrary::SetServerPolicy(context, tls12Only)));
    // The context keeps a copy of the group; ours is freed on leaving.
    const DiffieHellman::AutoDH group = DiffieHellman::RFC7919_ffdhe3072();
    ThrowSSLError(int(TlsLibrary::SetTemporaryDH(context, group.Get())));
    // Each context its own: a session resumes only with the context that made it.
    const std::vector<std::uint8_t> sessionIdContext = SecureRandomBytes(cSessionIdContextSize);
    // The library copies the bytes, so the vector may go on return. A server that requests client
    // certificates needs this value set, or the library refuses to resume its sessions.
    ThrowSSLError(int(
        TlsLibrary::SetSessionIdContext(context, sessionIdContext.data(), cSessionIdContextSize)));
}

// An explicit list has its own exception, so a caller can tell an unusable cipher setting from
// other library failures. The two built-in lists below throw the general OpenSSLError instead.
void SetCiphers(ssl_ctx_st* context, AutoNullTerminated<Local8Bit> ciphers) {
    if (!TlsLibrary::SetCipherList(context, ciphers.begin())) throw SetSSLCipherListFailure();
}

void SetDefaultCiphers(ssl_ctx_st* context) {
    ThrowSSLError(int(TlsLibrary::SetCipherList(context, TLSCipherList::cDefaultCiphersCString)));
}

void SetBroadCiphers(ssl_ctx_st* context) {
    ThrowSSLError(int(TlsLibrary::SetCipherList(context, TLSCipherList::cBroaderCiphersCString)));
}

// The library's own verdict comes in as the first argument and is ignored. Returning 0 would end
// the handshake, so even a self-signed or expired certificate gets through to the later check.
int verify_callback(int, X509_STORE_CTX*) {
    return 1;
}

// Connections copy this setting from the context when they are created, so it has to be made
// before the first CreateSSL on the context.
void RequestClientCertificate(ssl_ctx_st* context) {
    TlsLibrary::RequestPeerCertificateOnce(context, verify_callback);
}

// Like the two factories after it, this loads no certificate or key and requests none from the
// client; a caller that needs them adds them to the returned context.
AutoSSL_CTX CreateSSLContext(bool tls12Only) {
    AutoSSL_CTX context = NewContext();
    SetDefaultCiphers(context.Get());
    SetOptions(context.Get(), tls12Only);
    return context;
}

AutoSSL_CTX CreateBroadSSLContext(bool tls12Only) {
    AutoSSL_CTX context = NewContext();
    SetBroadCiphers(context.Get());
    SetOptions(context.Get(), tls12Only);
    return context;
}

AutoSSL_CTX CreateSSLContext(AutoNullTerminated<Local8Bit> ciphers, bool tls12Only) {
    AutoSSL_CTX context = NewContext();
    SetCiphers(context.Get(), ciphers);
    SetOptions(context.Get(), tls12Only);
    return context;
}

namespace details {

AutoSSL_CTX CreateSSLContext(const EncryptionCredentials& credentials,
                             AutoNullTerminated<Local8Bit> ciphers, bool tls12Only,
                             bool requestClientCertificate) {
    CheckOpenSSLInitialized();
    AutoSSL_CTX context = NewContext();
    // The library takes its own references to the certificate and the key, so the credentials
    // remain the caller's and may be released while the context lives on.
    ThrowSSLError(int(TlsLibrary::UseCertificate(context.Get(), credentials.certificate.Get())));
    ThrowSSLError(int(TlsLibrary::UsePrivateKey(context.Get(), credentials.privateKey.Get())));
    Finish(context.Get(), ciphers, tls12Only, requestClientCertificate);
    return context;
}

AutoSSL_CTX CreateSSLContext(const FileLocation& certificateFile,
                             const FileLocation& privateKeyFile,
                             AutoNullTerminated<Local8Bit> ciphers, bool tls12Only,
                             bool requestClientCertificate) {
    CheckOpenSSLInitialized();
    AutoSSL_CTX context = NewContext();
    HTTPServerLogger& logger = HTTPServerLogger::The();
    logger.Debug(U8("Attempting to load certificate and private key file assuming PEM "
                    "encoding/formatting..."));
    // Remembered rather than logged at once, so that the note about the encoding appears only
    // after the key check and the policy steps have succeeded.
    bool der = false;
    try {
        // Any OpenSSLError leads to the DER attempt, be it from the certificate or from the key;
        // other exceptions pass through. The same context is used again, and what DER loads
        // replaces what PEM had set. When both attempts fail, the caller sees the error of the DER
        // one.
        LoadPEMFiles(context.Get(), certificateFile, privateKeyFile);
    } catch (const OpenSSLError&) {
        logger.Debug(U8(
            "Attempting to load certificate and private key file assuming ASN1 / DER encoding..."));
        LoadDERFiles(context.Get(), certificateFile, privateKeyFile);
        der = true;
    }
    // Certificate and key can come from two files, so a pair that does not belong together is
    // turned down here, at creation, and not at the first handshake.
    ThrowSSLError(int(TlsLibrary::CheckPrivateKey(context.Get())));
    Finish(context.Get(), ciphers, tls12Only, requestClientCertificate);
    logger.Debug(U8("Certificate and Private Key load successful"));
    if (der) logger.Debug(U8("Warning: Not using a certificate in PEM encoding ..."));
    return context;
}

// Reads the chain as PEM only, with no DER attempt. The library takes its own reference to the
// key, so the caller still has to free the one it holds.
AutoSSL_CTX CreateSSLContext(const FileLocation& certificateChainFile, EVP_PKEY* privateKey,
                             AutoNullTerminated<Local8Bit> ciphers, bool tls12Only,
                             bool requestClientCertificate) {
    CheckOpenSSLInitialized();
    AutoSSL_CTX context = NewContext();
    ThrowSSLError(int(TlsFiles::UseCertificateChainFile(context.Get(), certificateChainFile)));
    ThrowSSLError(int(TlsLibrary::UsePrivateKey(context.Get(), privateKey)));
    ThrowSSLError(int(TlsLibrary::CheckPrivateKey(context.Get())));
    Finish(context.Get(), ciphers, tls12Only, requestClientCertificate);
    return context;
}

} // namespace details
