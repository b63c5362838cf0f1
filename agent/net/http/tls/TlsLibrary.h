// TlsLibrary: the calls into the TLS library (libssl), kept in one file that sees the library's
// own headers. The crypto types of the rest of the program are declared by the crypto binding
// in a form that those headers do not accept beside them, so only the structure tags cross this
// interface. Every crypto-library call of the TLS code goes through Crypto(), never here. The
// client calls serve both HTTP engines; the server calls serve the HTTPS server for peer agents.
#pragma once

struct ssl_st;
struct ssl_ctx_st;
struct x509_st;
struct x509_store_st;
struct evp_pkey_st;
struct x509_store_ctx_st;
struct X509_VERIFY_PARAM_st;
struct dh_st;
struct stack_st;

namespace TlsLibrary {

// The cipher list of the agent's outgoing HTTPS connections and of the server's broad contexts:
// the library's strong suites without anonymous or static Diffie-Hellman, pre-shared keys or SRP.
inline constexpr char cBroaderCiphers[] = "HIGH:!ADH:!AECDH:!kDH:!kECDH:!PSK:!SRP";

using VerifyCallback = int(int preverified, x509_store_ctx_st* context);
using ClientCertificateCallback = int(ssl_st* ssl, x509_st** certificate, evp_pkey_st** key);

// The library's error kinds of a failed handshake that mean a protocol or system-call error.
bool IsProtocolOrSystemError(int sslError);
// The library's error kinds of a read that met the end of the stream.
bool IsEndOfStream(int sslError);
// The verification result of a connection that says every check passed.
bool VerifyResultIsOk(long result);

// Loads the library's algorithms and error strings (once per process; later calls do nothing).
void Initialise();
// A new context of the version-flexible client method; null when the library refuses.
ssl_ctx_st* NewClientContext();
void FreeContext(ssl_ctx_st* context);
// No SSL 2 always; no SSL 3 when `noSsl3`; no TLS 1.0 and 1.1 when `tls12Only`. A peer that
// closes the connection without TLS's closing message is an error of the read that meets it, not
// the end of the stream.
void SetProtocolOptions(ssl_ctx_st* context, bool noSsl3, bool tls12Only);
bool SetCipherList(ssl_ctx_st* context, const char* ciphers);
// The context's store of trusted certificates and revocation lists, owned by the context.
x509_store_st* TrustStore(ssl_ctx_st* context);
// Peer verification required, with `callback` (null: the library's own verdict).
void RequirePeerVerification(ssl_ctx_st* context, VerifyCallback* callback);
void SetClientCertificateCallback(ssl_ctx_st* context, ClientCertificateCallback* callback);
// The context takes its own references.
bool UseCertificate(ssl_ctx_st* context, x509_st* certificate);
bool UsePrivateKey(ssl_ctx_st* context, evp_pkey_st* key);
// The context takes `certificate` over, also when this fails.
bool AddExtraChainCertificate(ssl_ctx_st* context, x509_st* certificate);

ssl_st* NewConnection(ssl_ctx_st* context);
// Shuts the connection down (without waiting for the peer's answer) and frees it.
void ShutDownAndFree(ssl_st* ssl);
bool SetServerName(ssl_st* ssl, const char* host);
// The connection's verification parameters, where the host its peer must name is set.
X509_VERIFY_PARAM_st* VerifyParameters(ssl_st* ssl);
bool SetData(ssl_st* ssl, int index, void* data);
void* GetData(const ssl_st* ssl, int index);
// The index under which a verification context holds its connection.
int ConnectionIndexOfStoreContext();
// The class number of connection objects for extra-data indexes.
int ConnectionDataClass();
bool AttachSocket(ssl_st* ssl, int socket);
int Handshake(ssl_st* ssl);
int ErrorOf(const ssl_st* ssl, int result);
long VerifyResult(const ssl_st* ssl);
int Read(ssl_st* ssl, void* buffer, int size);
int Write(ssl_st* ssl, const void* data, int length);
// An address inside the TLS library, to find the crypto library it was linked with.
void* AnyAddress();

// The server side.
// A new context of the version-flexible server method; null when the library refuses.
ssl_ctx_st* NewServerContext();
// The server's fixed policy: TLS 1.0 to 1.2, or TLS 1.2 alone with `tls12Only`, never TLS 1.3
// (security level 0 without `tls12Only`, since the library refuses TLS 1.0 and 1.1 above it);
// the server's cipher order before the client's; no renegotiation; a write that had to wait may
// be repeated from a buffer that moved. False when a protocol bound cannot be set.
bool SetServerPolicy(ssl_ctx_st* context, bool tls12Only);
// The group of the Diffie-Hellman key exchange; the context keeps its own copy.
bool SetTemporaryDH(ssl_ctx_st* context, dh_st* group);
bool SetSessionIdContext(ssl_ctx_st* context, const unsigned char* bytes, unsigned length);
// The chain sent behind the context's own certificate: emptied, and one certificate added, which
// the context takes over when this succeeds.
bool ClearChainCertificates(ssl_ctx_st* context);
bool AddChainCertificate(ssl_ctx_st* context, x509_st* certificate);
// Whether the key belongs to the certificate.
bool CheckPrivateKey(ssl_ctx_st* context);
// Asks every client once for a certificate, which it need not send; `callback` judges it.
void RequestPeerCertificateOnce(ssl_ctx_st* context, VerifyCallback* callback);
int Accept(ssl_st* ssl);
int Peek(ssl_st* ssl, void* buffer, int size);
// Decrypted bytes waiting inside the connection.
int Pending(const ssl_st* ssl);
// The connection's handshake is complete.
bool HandshakeDone(const ssl_st* ssl);
// Sends the closing message as far as the socket takes it, without waiting for the peer's.
void ShutDown(ssl_st* ssl);
void FreeConnection(ssl_st* ssl);
// The peer's certificate with a reference for the caller; null when there is none.
x509_st* PeerCertificate(const ssl_st* ssl);
// The peer's chain, owned by the connection.
stack_st* PeerCertificateChain(const ssl_st* ssl);
// The name of the connection's `index`th cipher suite, in its order; null past the last.
const char* CipherName(const ssl_st* ssl, int index);
// The connection's cipher list (owned by the connection), and a new stack of the suites of that
// list which the connection can negotiate under its protocol versions, security level and
// signature algorithms (the caller frees it with the crypto library's sk_free); both are stacks
// of suites, null when the library has none to give.
stack_st* CipherList(const ssl_st* ssl);
stack_st* NegotiableCiphers(ssl_st* ssl);
// A suite of such a stack: its name, and whether it is a TLS 1.3 suite (those are chosen by their
// own setting, never by the cipher-list text).
const char* SuiteName(const void* suite);
bool IsTls13Suite(const void* suite);
// The session id context of the connection's session, null without a session.
const unsigned char* SessionIdContext(const ssl_st* ssl, unsigned* length);

} // namespace TlsLibrary
