// The TLS material the HTTPS server uses, made ready: self-signed credentials and their two
// stored forms (a file and the serialised form), the cipher suites a context offers, and the
// server context shared by every connection (freed when its last holder lets go).
#pragma once

#include "agent/webserver/net/AutoSSL_CTX.h"
#include "agent/webserver/tls/EncryptionCredentials.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/io/cryptoseam/CryptoTypes.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/text/strings/AutoNullTerminated.h"

#include <memory>
#include <vector>

class DataReader;
class DataWriter;
struct ssl_ctx_st;

// A fresh self-signed certificate and its key: RSA 4096 (exponent 65537), subject and issuer the
// single common name, valid from now for 3650 days, a random signed 32-bit serial number, signed
// with SHA-256. Each step's failure throws its own class.
EncryptionCredentials
GenericEncryptionCredentials(ConstData commonName = ConstData("Tarnel Server"));

// The credentials file: the unencrypted PKCS#8 private key, then the certificate, both PEM. The
// file is replaced whole through an owner-only (0600) file beside it, never written through a
// link at its name. Both need the crypto set-up (OpenSSLNotInitialized before it); reading a key
// that needs a pass phrase throws ReadPrivateKeyFailed.
EncryptionCredentials ReadEncryptionCredentials(const FileLocation& file);
void WriteEncryptionCredentials(const EncryptionCredentials& credentials, const FileLocation& file);

// The serialised form: the certificate's PEM text, then the key's unencrypted PKCS#8 PEM text,
// each as a serialised string. Reading replaces both members.
void DataSerialize(DataWriter& out, EncryptionCredentials& credentials);
void DataSerialize(DataReader& in, EncryptionCredentials& credentials);

// The names of the suites the context would offer, in its order (views of the library's own
// static texts); empty for a null context.
std::vector<UStringRef<UTF8>> GetAllTLSCiphers(ssl_ctx_st* context);

// The server context of AutoSSL_CTX's factories, shared. The trailing flags are tls12Only and
// requestClientCertificate; the forms without a cipher list use the default list.
std::shared_ptr<ssl_ctx_st> MakeSharedSslContext(const EncryptionCredentials& credentials,
                                                 bool tls12Only, bool requestClientCertificate);
std::shared_ptr<ssl_ctx_st> MakeSharedSslContext(const EncryptionCredentials& credentials,
                                                 AutoNullTerminated<Local8Bit> ciphers,
                                                 bool tls12Only, bool requestClientCertificate);
std::shared_ptr<ssl_ctx_st> MakeSharedSslContext(const FileLocation& certificateFile,
                                                 const FileLocation& privateKeyFile, bool tls12Only,
                                                 bool requestClientCertificate);
std::shared_ptr<ssl_ctx_st> MakeSharedSslContext(const FileLocation& certificateFile,
                                                 const FileLocation& privateKeyFile,
                                                 AutoNullTerminated<Local8Bit> ciphers,
                                                 bool tls12Only, bool requestClientCertificate);
std::shared_ptr<ssl_ctx_st> MakeSharedSslContext(const FileLocation& certificateChainFile,
                                                 EVP_PKEY* privateKey, bool tls12Only,
                                                 bool requestClientCertificate);
std::shared_ptr<ssl_ctx_st> MakeSharedSslContext(const FileLocation& certificateChainFile,
                                                 EVP_PKEY* privateKey,
                                                 AutoNullTerminated<Local8Bit> ciphers,
                                                 bool tls12Only, bool requestClientCertificate);
