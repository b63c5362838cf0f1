// The TLS library's calls, with its own headers. No crypto-library function is called here.
#include "agent/net/http/tls/TlsLibrary.h"

#include <openssl/ssl.h>

namespace TlsLibrary {

// Thin wrappers that turn libssl's "1 means success" answers into bool and otherwise pass its
// results through; nothing here keeps state of its own. A context is made and configured first,
// then connections are made from it, given a socket and taken through Handshake or Accept before
// data flows through Read, Peek and Write. When one of those calls does not succeed, its result
// goes to ErrorOf, and the predicates below sort the error kind that comes back.
bool IsProtocolOrSystemError(int sslError) {
    return sslError == SSL_ERROR_SSL || sslError == SSL_ERROR_SYSCALL;
}

// Only the peer's closing message gives this kind, so a stream that was merely cut off does not
// count as ended.
bool IsEndOfStream(int sslError) {
    return sslError == SSL_ERROR_ZERO_RETURN;
}

// The library also reports this value when the peer presented no certificate, so it proves a
// checked peer only together with a certificate.
bool VerifyResultIsOk(long result) {
    return result == X509_V_OK;
}

void Initialise() {
    OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
}

ssl_ctx_st* NewClientContext() {
    return SSL_CTX_new(TLS_client_method());
}

void FreeContext(ssl_ctx_st* context) {
    SSL_CTX_free(context);
}

// The library adds these bits to the ones already set, so a later call with false lifts nothing.
// TLS 1.3 stays open to a client even with `tls12Only`, unlike in SetServerPolicy.
void SetProtocolOptions(ssl_ctx_st* context, bool noSsl3, bool tls12Only) {
    uint64_t options = SSL_OP_NO_SSLv2;
    if (noSsl3) options |= SSL_OP_NO_SSLv3;
    if (tls12Only) options |= SSL_OP_NO_TLSv1 | SSL_OP_NO_TLSv1_1;
    SSL_CTX_set_options(context, options);
}

// Names the library does not know are passed over; the call fails when no suite is left.
bool SetCipherList(ssl_ctx_st* context, const char* ciphers) {
    return SSL_CTX_set_cipher_list(context, ciphers) == 1;
}

x509_store_st* TrustStore(ssl_ctx_st* context) {
    return SSL_CTX_get_cert_store(context);
}

// A callback's return value decides: nonzero lets the handshake go on, even after a failed check,
// and 0 ends it.
void RequirePeerVerification(ssl_ctx_st* context, VerifyCallback* callback) {
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, callback);
}

// The callback runs when the server asks for a certificate. On 1 the library takes over and frees
// the certificate and key it was given, 0 sends none, and a negative answer suspends the
// handshake.
void SetClientCertificateCallback(ssl_ctx_st* context, ClientCertificateCallback* callback) {
    SSL_CTX_set_client_cert_cb(context, callback);
}

bool UseCertificate(ssl_ctx_st* context, x509_st* certificate) {
    return SSL_CTX_use_certificate(context, certificate) == 1;
}

bool UsePrivateKey(ssl_ctx_st* context, evp_pkey_st* key) {
    return SSL_CTX_use_PrivateKey(context, key) == 1;
}

bool AddExtraChainCertificate(ssl_ctx_st* context, x509_st* certificate) {
    return SSL_CTX_add_extra_chain_cert(context, certificate) == 1;
}

// The connection copies the context's settings here, so later changes to the context do not reach
// it. It also holds its own reference to the context.
ssl_st* NewConnection(ssl_ctx_st* context) {
    return SSL_new(context);
}

// The closing message is written to the attached socket, which freeing the connection does not
// close; the caller must therefore close the descriptor after this call, not before.
void ShutDownAndFree(ssl_st* ssl) {
    SSL_shutdown(ssl);
    SSL_free(ssl);
}

// This name is only sent to the server, before the handshake. Checking the certificate against a
// host is set separately through VerifyParameters.
bool SetServerName(ssl_st* ssl, const char* host) {
    return SSL_set_tlsext_host_name(ssl, host) == 1;
}

X509_VERIFY_PARAM_st* VerifyParameters(ssl_st* ssl) {
    return SSL_get0_param(ssl);
}

bool SetData(ssl_st* ssl, int index, void* data) {
    return SSL_set_ex_data(ssl, index, data) == 1;
}

void* GetData(const ssl_st* ssl, int index) {
    return SSL_get_ex_data(ssl, index);
}

// A verify callback receives only the store context: this index leads from there to the
// connection, and GetData from the connection to the caller's data.
int ConnectionIndexOfStoreContext() {
    return SSL_get_ex_data_X509_STORE_CTX_idx();
}

int ConnectionDataClass() {
    return CRYPTO_EX_INDEX_SSL;
}

bool AttachSocket(ssl_st* ssl, int socket) {
    return SSL_set_fd(ssl, socket) == 1;
}

int Handshake(ssl_st* ssl) {
    return SSL_connect(ssl);
}

// The answer depends on the thread's error queue as well as on `result`, so call it on the same
// thread directly after the failed call; an older error still queued can distort it.
int ErrorOf(const ssl_st* ssl, int result) {
    return SSL_get_error(ssl, result);
}

long VerifyResult(const ssl_st* ssl) {
    return SSL_get_verify_result(ssl);
}

int Read(ssl_st* ssl, void* buffer, int size) {
    return SSL_read(ssl, buffer, size);
}

// After a write that had to wait, the same data must be passed again. Client contexts made here
// also need the same buffer address, since only SetServerPolicy allows it to move.
int Write(ssl_st* ssl, const void* data, int length) {
    return SSL_write(ssl, data, length);
}

void* AnyAddress() {
    return reinterpret_cast<void*>(&SSL_CTX_new);
}

ssl_ctx_st* NewServerContext() {
    return SSL_CTX_new(TLS_server_method());
}

bool SetServerPolicy(ssl_ctx_st* context, bool tls12Only) {
    SSL_CTX_set_options(context, SSL_OP_ALL | SSL_OP_CIPHER_SERVER_PREFERENCE |
                                     SSL_OP_NO_RENEGOTIATION | SSL_OP_NO_SSLv3);
    SSL_CTX_set_mode(context, SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    if (!tls12Only) SSL_CTX_set_security_level(context, 0);
    // With `tls12Only` both bounds are TLS 1.2. If the lower bound fails, the upper one is never
    // set, so a context that got false must not be used.
    return SSL_CTX_set_min_proto_version(context, tls12Only ? TLS1_2_VERSION : TLS1_VERSION) == 1 &&
           SSL_CTX_set_max_proto_version(context, TLS1_2_VERSION) == 1;
}

bool SetTemporaryDH(ssl_ctx_st* context, dh_st* group) {
    // The control code behind the older interface's SSL_CTX_set_tmp_dh: the context converts the
    // group into a key of its own.
    return SSL_CTX_ctrl(context, SSL_CTRL_SET_TMP_DH, 0, group) == 1;
}

// The library refuses more than 32 bytes.
bool SetSessionIdContext(ssl_ctx_st* context, const unsigned char* bytes, unsigned length) {
    return SSL_CTX_set_session_id_context(context, bytes, length) == 1;
}

bool ClearChainCertificates(ssl_ctx_st* context) {
    return SSL_CTX_clear_chain_certs(context) == 1;
}

bool AddChainCertificate(ssl_ctx_st* context, x509_st* certificate) {
    return SSL_CTX_add0_chain_cert(context, certificate) == 1;
}

bool CheckPrivateKey(ssl_ctx_st* context) {
    return SSL_CTX_check_private_key(context) == 1;
}

// A client that sends no certificate still completes the handshake, and the callback has nothing
// to judge; PeerCertificate then gives null.
void RequestPeerCertificateOnce(ssl_ctx_st* context, VerifyCallback* callback) {
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER | SSL_VERIFY_CLIENT_ONCE, callback);
}

int Accept(ssl_st* ssl) {
    return SSL_accept(ssl);
}

int Peek(ssl_st* ssl, void* buffer, int size) {
    return SSL_peek(ssl, buffer, size);
}

// Waiting on the socket alone can miss these bytes, because they have already left it.
int Pending(const ssl_st* ssl) {
    return SSL_pending(ssl);
}

bool HandshakeDone(const ssl_st* ssl) {
    return SSL_is_init_finished(ssl) == 1;
}

void ShutDown(ssl_st* ssl) {
    SSL_shutdown(ssl);
}

void FreeConnection(ssl_st* ssl) {
    SSL_free(ssl);
}

x509_st* PeerCertificate(const ssl_st* ssl) {
    return SSL_get1_peer_certificate(ssl);
}

// On a client the chain includes the peer's own certificate; on a server it does not, and
// PeerCertificate has to supply it.
stack_st* PeerCertificateChain(const ssl_st* ssl) {
    // STACK_OF(X509) is the generic stack under another tag.
    return reinterpret_cast<stack_st*>(SSL_get_peer_cert_chain(ssl));
}

const char* CipherName(const ssl_st* ssl, int index) {
    return SSL_get_cipher_list(ssl, index);
}

stack_st* CipherList(const ssl_st* ssl) {
    // STACK_OF(SSL_CIPHER) is the generic stack under another tag.
    return reinterpret_cast<stack_st*>(SSL_get_ciphers(ssl));
}

stack_st* NegotiableCiphers(ssl_st* ssl) {
    return reinterpret_cast<stack_st*>(SSL_get1_supported_ciphers(ssl));
}

const char* SuiteName(const void* suite) {
    return SSL_CIPHER_get_name(static_cast<const SSL_CIPHER*>(suite));
}

bool IsTls13Suite(const void* suite) {
    // A TLS 1.3 suite leaves the key exchange to the groups: "any".
    return SSL_CIPHER_get_kx_nid(static_cast<const SSL_CIPHER*>(suite)) == NID_kx_any;
}

const unsigned char* SessionIdContext(const ssl_st* ssl, unsigned* length) {
    // The session is borrowed, so the returned bytes last only as long as it does. The length is
    // zeroed first so that a null answer comes with 0.
    const SSL_SESSION* session = SSL_get0_session(ssl);
    *length = 0;
    return session ? SSL_SESSION_get0_id_context(session, length) : nullptr;
}

} // namespace TlsLibrary
