// Certificate requests (PKCS#10): the owner of one library request and its checked operations,
// each failure its own class (CryptoFailures.h); the request of an agent's client certificate
// for a new RSA key; and files and folders that only the agent's user may read.
//
// The request an agent sends names it by its computer id alone: one subject entry of type name
// (2.5.4.41) "ComputerID:<id in decimal>", the RSA public key, a SHA-256 signature, no
// attributes.
#pragma once

#include "agent/crypto/keys/Keys.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/io/cryptoseam/CryptoOwner.h"
#include "foundation/io/cryptoseam/CryptoTypes.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/text/errors/ExceptionPL.h"

#include <cstdint>
#include <string>
#include <string_view>

// The request file could not be opened or written: "WriteX509_REQFile failed".
class WriteX509_REQFileFailed : public ExceptionPL {
public:
    WriteX509_REQFileFailed() : ExceptionPL("WriteX509_REQFile failed") {}
};
// The private key could not be written.
class PrivateKeyWriteError : public DebuggableException {};

// Frees the request; nothing for null.
void DisposeX509_REQ(X509_REQ* request) noexcept;

class AutoX509_REQ : public CryptoOwner<X509_REQ, DisposeX509_REQ> {
public:
    using CryptoOwner::CryptoOwner;
};

// X509_REQ_new. Throws CreateX509_REQFailed.
AutoX509_REQ CreateX509_REQ();
// The library copies the name and the key; the caller keeps its own.
void SetVersion(X509_REQ* request, long version);
void SetSubjectName(X509_REQ* request, X509_NAME* name);
void SetPublicKey(X509_REQ* request, EVP_PKEY* key);
// Any non-zero answer of the library is success.
void Sign(X509_REQ* request, EVP_PKEY* key, const EVP_MD* digest);
// The first PEM request of the BIO. Throws PEMReadX509_REQ_Failed.
AutoX509_REQ PEMReadX509_REQ(BIO* bio);
// The request as one PEM block. Throws OpenSSLNotInitialized, PEMWriteX509_REQ_Failed.
std::string PEMWriteX509_REQString(X509_REQ* request);
// Throws OpenSSLNotInitialized, PEMReadX509_REQ_Failed.
AutoX509_REQ PEMReadX509_REQString(std::string_view text);
// Writes the request as one PEM block to the file (created with the default permissions, or
// truncated). Throws WriteX509_REQFileFailed.
void WriteX509_REQFile(X509_REQ* request, const FileLocation& file);

// The subject entry text of a computer id: "ComputerID:" and the id in decimal.
std::string ComputerIdSubjectText(std::uint64_t computerId);

class ClientCertificateRequest {
public:
    // A new RSA key of 2048 bits with the exponent 65537, replacing the one held.
    void CreateKey();
    // A new request for the computer id, replacing the one held, for the key held (CreateKey
    // first), signed with it over SHA-256.
    void CreateRequest(std::uint64_t computerId);
    // The key as unencrypted PKCS#8 PEM, in a file of mode 0600 that replaces `file` whole.
    void WriteKey(const FileLocation& file) const;
    void WriteRequest(const FileLocation& file) const;
    // The request's PEM text (it ends with a line feed).
    void WriteRequest(std::string& out) const;

    X509_REQ* Request() const { return request_.Get(); }
    EVP_PKEY* Key() const { return key_.Get(); }

private:
    AutoX509_REQ request_;
    AutoEVP_PKEY key_;
};

// Creates the file anew (an existing one is removed first) with mode 0600, retried and logged
// through the agent's retry log.
void CreatePrivateFile(const FileLocation& file);
// Makes sure the folder exists, creating it with mode 0700 when it is missing.
void CreatePrivateDirectory(const FileLocation& folder);
