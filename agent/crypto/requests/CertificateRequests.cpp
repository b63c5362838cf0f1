// Certificate requests and the agent's client certificate request.
#include "agent/crypto/requests/CertificateRequests.h"

#include "agent/crypto/CryptoInitialisationState.h"
#include "agent/crypto/certificates/Certificates.h"
#include "agent/crypto/keys/SecurePrivateKeyFiles.h"
#include "files/storage/ClientFileRetryLog.h"
#include "foundation/io/cryptoseam/AutoBIO.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/cryptoseam/CryptoFailures.h"
#include "foundation/io/fileio/FileRetry.h"
#include "foundation/io/fileio/UnixFileOperations.h"
#include "foundation/text/streams/StringReceiver.h"

namespace {

// The attribute type "name" (2.5.4.41).
constexpr int nameNID = 173;
constexpr unsigned long clientKeyBits = 2048;
constexpr long requestVersion1 = 0;

} // namespace

void DisposeX509_REQ(X509_REQ* request) noexcept {
    if (!request) return;
    try {
        Crypto().X509_REQ_free(request);
    } catch (...) {
    }
}

AutoX509_REQ CreateX509_REQ() {
    AutoX509_REQ request(Crypto().X509_REQ_new());
    if (!request.Get()) throw CreateX509_REQFailed();
    return request;
}

void SetVersion(X509_REQ* request, long version) {
    if (!Crypto().X509_REQ_set_version(request, version)) throw SetX509_REQVersion_Failed();
}

void SetSubjectName(X509_REQ* request, X509_NAME* name) {
    if (!Crypto().X509_REQ_set_subject_name(request, name)) throw SetX509_REQSubjectName_Failed();
}

void SetPublicKey(X509_REQ* request, EVP_PKEY* key) {
    if (!Crypto().X509_REQ_set_pubkey(request, key)) throw SetX509_REQPublicKey_Failed();
}

void Sign(X509_REQ* request, EVP_PKEY* key, const EVP_MD* digest) {
    if (Crypto().X509_REQ_sign(request, key, digest) == 0) throw SignX509_REQ_Failed();
}

AutoX509_REQ PEMReadX509_REQ(BIO* bio) {
    AutoX509_REQ request(Crypto().PEM_read_bio_X509_REQ(bio, nullptr, nullptr, nullptr));
    if (!request.Get()) throw PEMReadX509_REQ_Failed();
    return request;
}

std::string PEMWriteX509_REQString(X509_REQ* request) {
    CheckOpenSSLInitialized();
    std::string text;
    StringReceiver receiver(text);
    AutoBIO bio = NewWritingBIO(receiver);
    if (Crypto().PEM_write_bio_X509_REQ(bio.Get(), request) == 0) throw PEMWriteX509_REQ_Failed();
    return text;
}

AutoX509_REQ PEMReadX509_REQString(std::string_view text) {
    CheckOpenSSLInitialized();
    AutoBIO bio = NewBIO(ConstData(text));
    return PEMReadX509_REQ(bio.Get());
}

void WriteX509_REQFile(X509_REQ* request, const FileLocation& file) {
    try {
        FileWriteBIO bio(file);
        if (Crypto().PEM_write_bio_X509_REQ(bio.Get(), request) == 0)
            throw WriteX509_REQFileFailed();
        bio.Commit();
    } catch (const WriteX509_REQFileFailed&) {
        throw;
    } catch (const OpenSSLError&) {
        throw WriteX509_REQFileFailed();
    }
}

std::string ComputerIdSubjectText(std::uint64_t computerId) {
    return "ComputerID:" + std::to_string(computerId);
}

void ClientCertificateRequest::CreateKey() {
    key_ = CreatePrivateKey(clientKeyBits);
}

void ClientCertificateRequest::CreateRequest(std::uint64_t computerId) {
    AutoX509_REQ request = CreateX509_REQ();
    SetVersion(request.Get(), requestVersion1);
    AutoX509_NAME subject = CreateX509_NAME();
    AddEntry(subject.Get(), nameNID, AsciiText(ComputerIdSubjectText(computerId)), 0);
    SetSubjectName(request.Get(), subject.Get());
    SetPublicKey(request.Get(), key_.Get());
    Sign(request.Get(), key_.Get(), Crypto().EVP_sha256());
    request_ = std::move(request);
}

void ClientCertificateRequest::WriteKey(const FileLocation& file) const {
    if (!key_.Get()) throw PrivateKeyWriteError();
    WriteSecurePrivateKey(key_.Get(), file, true);
}

void ClientCertificateRequest::WriteRequest(const FileLocation& file) const {
    WriteX509_REQFile(request_.Get(), file);
}

void ClientCertificateRequest::WriteRequest(std::string& out) const {
    out = PEMWriteX509_REQString(request_.Get());
}

void CreatePrivateFile(const FileLocation& file) {
    const FileRetryLog& log = ClientFileRetryLog::The();
    ForceNonexistenceWithRetry(file, log);
    UnixPlatform::FileCreatingInfo info;
    info.mode = 0600;
    CreateFileWithRetry(file, info, log);
}

void CreatePrivateDirectory(const FileLocation& folder) {
    UnixPlatform::DirectoryCreatingInfo info;
    info.mode = 0700;
    ForceDirectoryExistenceWithInfoWithRetry(folder, info, ClientFileRetryLog::The());
}
