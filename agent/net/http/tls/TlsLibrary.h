// TlsLibrary: the calls into the TLS library (libssl), kept in one file that sees the library's
// own headers. The crypto types of the rest of the program are declared by the crypto binding
// in a form that those headers do not accept beside them, so only the structure tags cross this
// interface. Every crypto-library call of the TLS code goes through Crypto(), never here.
#pragma once

struct ssl_st;
struct ssl_ctx_st;
struct x509_st;
struct evp_pkey_st;
struct x509_store_ctx_st;
struct X509_VERIFY_PARAM_st;

namespace TlsLibrary {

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
// The file as the only verification source (no folder).
bool LoadVerifyFile(ssl_ctx_st* context, const char* path);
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

} // namespace TlsLibrary
