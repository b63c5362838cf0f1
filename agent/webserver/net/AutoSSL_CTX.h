// AutoSSL_CTX: the server's TLS contexts, each made with the server's fixed policy (TLS 1.0 to
// 1.2, or 1.2 alone; the server's cipher order; no renegotiation; the RFC 7919 ffdhe3072 group
// for Diffie-Hellman, the library's choice of curves; a random session id context of its own),
// a cipher list, and for the three detailed factories a certificate with its key and, when
// asked, the request for a client certificate, which is asked once, need not be sent and is
// never refused here: peer admission judges it after the handshake.
//
// A failing library call throws OpenSSLError (SetSSLCipherListFailure for an explicit cipher
// list that leaves no cipher), and the partly built context is freed.
#pragma once

#include "agent/webserver/tls/EncryptionCredentials.h"
#include "foundation/io/cryptoseam/CryptoTypes.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/io/platformhelpers/OwnedFile.h"
#include "foundation/text/strings/AutoNullTerminated.h"

struct ssl_ctx_st;

struct DisposeSSL_CTX {
    static void Dispose(ssl_ctx_st* context) noexcept;
};

using AutoSSL_CTX = Owned<ssl_ctx_st*, DisposeSSL_CTX>;

// A context with the default, or the broad, cipher list and the policy.
AutoSSL_CTX CreateSSLContext(bool tls12Only);
AutoSSL_CTX CreateBroadSSLContext(bool tls12Only);
// A context with the given list (SetSSLCipherListFailure when it leaves no cipher).
AutoSSL_CTX CreateSSLContext(AutoNullTerminated<Local8Bit> ciphers, bool tls12Only);

namespace details {

// From credentials held in memory; the key is not compared with the certificate.
AutoSSL_CTX CreateSSLContext(const EncryptionCredentials& credentials,
                             AutoNullTerminated<Local8Bit> ciphers, bool tls12Only,
                             bool requestClientCertificate);
// From a certificate (chain) file and a private-key file, PEM first, DER when PEM fails; the key
// comes from the certificate file when the key file does not exist. Logs each attempt and the
// result through HTTPServerLogger::The() (debug).
AutoSSL_CTX CreateSSLContext(const FileLocation& certificateFile,
                             const FileLocation& privateKeyFile,
                             AutoNullTerminated<Local8Bit> ciphers, bool tls12Only,
                             bool requestClientCertificate);
// From a PEM certificate chain file and a key held in memory.
AutoSSL_CTX CreateSSLContext(const FileLocation& certificateChainFile, EVP_PKEY* privateKey,
                             AutoNullTerminated<Local8Bit> ciphers, bool tls12Only,
                             bool requestClientCertificate);

} // namespace details

// The steps the factories share.
void SetOptions(ssl_ctx_st* context, bool tls12Only);
void SetCiphers(ssl_ctx_st* context, AutoNullTerminated<Local8Bit> ciphers);
void SetDefaultCiphers(ssl_ctx_st* context);
void SetBroadCiphers(ssl_ctx_st* context);
void RequestClientCertificate(ssl_ctx_st* context);
// Accepts every client certificate (returns 1).
int verify_callback(int preverified, X509_STORE_CTX* context);

// Throw OpenSSLError for a null context or a zero result.
ssl_ctx_st* ThrowSSLError(ssl_ctx_st* context);
long ThrowSSLError(long result);
int ThrowSSLError(int result);
