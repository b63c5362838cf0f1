// The TLS context's files, read through the reading path and given to the library from memory.
#include "agent/net/http/tls/TlsFiles.h"

#include "agent/net/http/tls/TlsLibrary.h"
#include "foundation/io/cryptoseam/AutoBIO.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/cryptoseam/OpenSSLError.h"

#include <cstdint>

namespace TlsFiles {

namespace {

// The whole content of a file, as a memory BIO holds it.
class FileBytes {
public:
    explicit FileBytes(const FileLocation& file) : bio_(NewFileReadBIO(file)) {
        char* start = nullptr;
        const long size = Crypto().BIO_ctrl(bio_.Get(), cryptoBIOControlInfo, 0, &start);
        if (size > 0 && start) bytes_ = ConstData(start, static_cast<std::uint32_t>(size));
    }
    // A new BIO that reads the bytes from their start.
    AutoBIO Reader() const { return NewBIO(bytes_); }
    ConstData Bytes() const { return bytes_; }

private:
    AutoBIO bio_;
    ConstData bytes_;
};

// Runs `use` over the bytes of `file`; false for a file that cannot be read or a failure of the
// library's objects.
template <class Use>
bool WithFile(const FileLocation& file, Use use) {
    try {
        const FileBytes bytes(file);
        return use(bytes);
    } catch (const OpenSSLError&) {
        return false;
    }
}

// The PEM reads stop at the end of the data with a reason queued that is no failure.
bool Succeeded(bool result) {
    if (result) Crypto().ERR_clear_error();
    return result;
}

X509* ReadCertificate(const FileBytes& bytes, bool der) {
    if (!der) return Crypto().PEM_read_bio_X509(bytes.Reader().Get(), nullptr, nullptr, nullptr);
    const unsigned char* start = bytes.Bytes().Start();
    return Crypto().d2i_X509(nullptr, &start, static_cast<long>(bytes.Bytes().Size()));
}

} // namespace

bool LoadTrustFile(ssl_ctx_st* context, const FileLocation& file) {
    return WithFile(file, [context](const FileBytes& bytes) {
        const CryptoFunctions& crypto = Crypto();
        X509_STORE* store = TlsLibrary::TrustStore(context);
        int added = 0;
        const AutoBIO certificates = bytes.Reader();
        while (X509* certificate =
                   crypto.PEM_read_bio_X509(certificates.Get(), nullptr, nullptr, nullptr)) {
            added += crypto.X509_STORE_add_cert(store, certificate) == 1 ? 1 : 0;
            crypto.X509_free(certificate);
        }
        const AutoBIO lists = bytes.Reader();
        while (X509_CRL* list =
                   crypto.PEM_read_bio_X509_CRL(lists.Get(), nullptr, nullptr, nullptr)) {
            added += crypto.X509_STORE_add_crl(store, list) == 1 ? 1 : 0;
            crypto.X509_CRL_free(list);
        }
        return Succeeded(added > 0);
    });
}

bool UseCertificateChainFile(ssl_ctx_st* context, const FileLocation& file) {
    return WithFile(file, [context](const FileBytes& bytes) {
        const CryptoFunctions& crypto = Crypto();
        const AutoBIO reader = bytes.Reader();
        X509* first = crypto.PEM_read_bio_X509(reader.Get(), nullptr, nullptr, nullptr);
        if (!first) return false;
        const bool used = TlsLibrary::UseCertificate(context, first);
        crypto.X509_free(first);
        if (!used || !TlsLibrary::ClearChainCertificates(context)) return false;
        // The chain takes each certificate over once it is added.
        while (X509* next = crypto.PEM_read_bio_X509(reader.Get(), nullptr, nullptr, nullptr)) {
            if (TlsLibrary::AddChainCertificate(context, next)) continue;
            crypto.X509_free(next);
            return false;
        }
        return Succeeded(true);
    });
}

bool UseCertificateFile(ssl_ctx_st* context, const FileLocation& file, bool der) {
    return WithFile(file, [context, der](const FileBytes& bytes) {
        X509* certificate = ReadCertificate(bytes, der);
        if (!certificate) return false;
        const bool used = TlsLibrary::UseCertificate(context, certificate);
        Crypto().X509_free(certificate);
        return Succeeded(used);
    });
}

bool UsePrivateKeyFile(ssl_ctx_st* context, const FileLocation& file, bool der) {
    return WithFile(file, [context, der](const FileBytes& bytes) {
        const CryptoFunctions& crypto = Crypto();
        const unsigned char* start = bytes.Bytes().Start();
        EVP_PKEY* key =
            der ? crypto.d2i_AutoPrivateKey(nullptr, &start,
                                            static_cast<long>(bytes.Bytes().Size()))
                : crypto.PEM_read_bio_PrivateKey(bytes.Reader().Get(), nullptr, nullptr, nullptr);
        if (!key) return false;
        const bool used = TlsLibrary::UsePrivateKey(context, key);
        crypto.EVP_PKEY_free(key);
        return Succeeded(used);
    });
}

} // namespace TlsFiles
