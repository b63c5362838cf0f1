// Credentials made, stored and read; cipher names; shared server contexts.
#include "agent/webserver/config/TLSServerContext.h"

#include "agent/crypto/CryptoInitialisationState.h"
#include "agent/crypto/asn1/ASN1Values.h"
#include "agent/crypto/certificates/Certificates.h"
#include "agent/crypto/keys/SecurePrivateKeyFiles.h"
#include "agent/crypto/utility/PEMStrings.h"
#include "agent/net/http/tls/TlsLibrary.h"
#include "agent/webserver/net/AutoSSL.h"
#include "agent/webserver/tls/TLSCipherList.h"
#include "foundation/formats/serialise/DataSerialize.h"
#include "foundation/io/cryptoseam/AutoBIO.h"
#include "foundation/io/cryptoseam/CryptoDigests.h"

#include <string>

namespace {

constexpr unsigned long cGeneratedKeyBits = 4096;
constexpr long cGeneratedValiditySeconds = 315360000; // 3650 days
constexpr int cNidCommonName = 13;

std::shared_ptr<ssl_ctx_st> Shared(AutoSSL_CTX context) {
    return std::shared_ptr<ssl_ctx_st>(context.Release(), DisposeSSL_CTX::Dispose);
}

AutoNullTerminated<Local8Bit> DefaultCiphers() {
    return AutoNullTerminated<Local8Bit>(TLSCipherList::cDefaultCiphersRef);
}

ConstData BytesOf(const std::string& text) {
    return ConstData(text.data(), text.size());
}

} // namespace

EncryptionCredentials GenericEncryptionCredentials(ConstData commonName) {
    AutoEVP_PKEY key = CreatePrivateKey(cGeneratedKeyBits);
    AutoX509 certificate = CreateX509();
    SetNotBefore(certificate.Get(), NewASN1UTCTimeNow().Get());
    SetNotAfter(certificate.Get(), NewASN1UTCTime(cGeneratedValiditySeconds).Get());
    SetPublicKey(certificate.Get(), key.Get());
    AutoX509_NAME name = CreateX509_NAME();
    AddEntry(name.Get(), cNidCommonName,
             UStringRef<USAscii>(commonName.Start(), commonName.Start() + commonName.Size()), 0);
    SetSubjectName(certificate.Get(), name.Get());
    SetIssuerName(certificate.Get(), name.Get());
    SetSerialNumber(certificate.Get(), NewASN1Integer(RandomSerialNumber()).Get());
    Sign(certificate.Get(), key.Get(), SHA256());
    EncryptionCredentials credentials;
    credentials.certificate = DuplicateX509(certificate.Get());
    credentials.privateKey = DuplicatePrivateKey(key.Get());
    return credentials;
}

EncryptionCredentials ReadEncryptionCredentials(const FileLocation& file) {
    CheckOpenSSLInitialized();
    AutoBIO in = NewFileReadBIO(file);
    AutoEVP_PKEY key = ReadPrivateKey(in.Get(), U8(""));
    AutoX509 certificate = PEMReadX509(in.Get());
    EncryptionCredentials credentials;
    credentials.certificate = DuplicateX509(certificate.Get());
    credentials.privateKey = DuplicatePrivateKey(key.Get());
    return credentials;
}

void WriteEncryptionCredentials(const EncryptionCredentials& credentials,
                                const FileLocation& file) {
    CheckOpenSSLInitialized();
    const std::string text = WritePrivateKeyString(credentials.privateKey.Get()) +
                             PEMWriteX509String(credentials.certificate.Get());
    WriteOwnerOnlyFile(BytesOf(text), file);
}

void DataSerialize(DataWriter& out, EncryptionCredentials& credentials) {
    DataSerialize(out, PEMWriteX509String(credentials.certificate.Get()));
    DataSerialize(out, WritePrivateKeyString(credentials.privateKey.Get()));
}

void DataSerialize(DataReader& in, EncryptionCredentials& credentials) {
    std::string certificateText;
    std::string keyText;
    DataSerialize(in, certificateText);
    DataSerialize(in, keyText);
    AutoX509 certificate = PEMReadX509String(BytesOf(certificateText));
    AutoEVP_PKEY key = ReadPrivateKeyString(BytesOf(keyText));
    credentials.certificate = std::move(certificate);
    credentials.privateKey = std::move(key);
}

std::vector<UStringRef<UTF8>> GetAllTLSCiphers(ssl_ctx_st* context) {
    std::vector<UStringRef<UTF8>> names;
    if (!context) return names;
    const AutoSSL connection = CreateSSL(context);
    for (int index = 0;; ++index) {
        const char* name = TlsLibrary::CipherName(connection.Get(), index);
        if (!name) break;
        names.push_back(EncodingCast<UStringRef<UTF8>>(name));
    }
    return names;
}

std::shared_ptr<ssl_ctx_st> MakeSharedSslContext(const EncryptionCredentials& credentials,
                                                 bool tls12Only, bool requestClientCertificate) {
    return MakeSharedSslContext(credentials, DefaultCiphers(), tls12Only, requestClientCertificate);
}

std::shared_ptr<ssl_ctx_st> MakeSharedSslContext(const EncryptionCredentials& credentials,
                                                 AutoNullTerminated<Local8Bit> ciphers,
                                                 bool tls12Only, bool requestClientCertificate) {
    return Shared(
        details::CreateSSLContext(credentials, ciphers, tls12Only, requestClientCertificate));
}

std::shared_ptr<ssl_ctx_st> MakeSharedSslContext(const FileLocation& certificateFile,
                                                 const FileLocation& privateKeyFile, bool tls12Only,
                                                 bool requestClientCertificate) {
    return MakeSharedSslContext(certificateFile, privateKeyFile, DefaultCiphers(), tls12Only,
                                requestClientCertificate);
}

std::shared_ptr<ssl_ctx_st> MakeSharedSslContext(const FileLocation& certificateFile,
                                                 const FileLocation& privateKeyFile,
                                                 AutoNullTerminated<Local8Bit> ciphers,
                                                 bool tls12Only, bool requestClientCertificate) {
    return Shared(details::CreateSSLContext(certificateFile, privateKeyFile, ciphers, tls12Only,
                                            requestClientCertificate));
}

std::shared_ptr<ssl_ctx_st> MakeSharedSslContext(const FileLocation& certificateChainFile,
                                                 EVP_PKEY* privateKey, bool tls12Only,
                                                 bool requestClientCertificate) {
    return MakeSharedSslContext(certificateChainFile, privateKey, DefaultCiphers(), tls12Only,
                                requestClientCertificate);
}

std::shared_ptr<ssl_ctx_st> MakeSharedSslContext(const FileLocation& certificateChainFile,
                                                 EVP_PKEY* privateKey,
                                                 AutoNullTerminated<Local8Bit> ciphers,
                                                 bool tls12Only, bool requestClientCertificate) {
    return Shared(details::CreateSSLContext(certificateChainFile, privateKey, ciphers, tls12Only,
                                            requestClientCertificate));
}
