// The TLS context's files, read through the reading path and given to the library from memory.
#include "agent/net/http/tls/TlsFiles.h"

#include "agent/net/http/tls/TlsLibrary.h"
#include "foundation/io/cryptoseam/AutoBIO.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/cryptoseam/OpenSSLError.h"

#include <cstddef>
#include <cstdint>
#include <vector>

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

// The reason a PEM read queues at the end of the data (the PEM library's, 9, "no start line",
// 108, packed as the library packs them): a loop of reads that stops with it has read every block.
constexpr unsigned long cPemNoStartLine = (9UL << 23) | 108;

// Reads every object of one kind from the PEM bytes, from an empty error queue: false (the
// objects read so far freed, the reasons left queued) when a block of that kind cannot be read,
// as the library's own file calls fail then.
template <class Object, class Read, class Free>
bool ReadAll(const FileBytes& bytes, Read read, Free free, std::vector<Object*>& objects) {
    Crypto().ERR_clear_error();
    const AutoBIO reader = bytes.Reader();
    while (Object* object = read(reader.Get(), nullptr, nullptr, nullptr))
        objects.push_back(object);
    const unsigned long reason = Crypto().ERR_peek_error();
    if (reason == 0 || reason == cPemNoStartLine) return true;
    for (Object* object : objects)
        free(object);
    objects.clear();
    return false;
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
        std::vector<X509*> certificates;
        if (!ReadAll(bytes, crypto.PEM_read_bio_X509, crypto.X509_free, certificates)) return false;
        std::vector<X509_CRL*> lists;
        if (!ReadAll(bytes, crypto.PEM_read_bio_X509_CRL, crypto.X509_CRL_free, lists)) {
            for (X509* certificate : certificates)
                crypto.X509_free(certificate);
            return false;
        }
        // Nothing of a file that cannot be read whole is trusted.
        X509_STORE* store = TlsLibrary::TrustStore(context);
        int added = 0;
        for (X509* certificate : certificates) {
            added += crypto.X509_STORE_add_cert(store, certificate) == 1 ? 1 : 0;
            crypto.X509_free(certificate);
        }
        for (X509_CRL* list : lists) {
            added += crypto.X509_STORE_add_crl(store, list) == 1 ? 1 : 0;
            crypto.X509_CRL_free(list);
        }
        return Succeeded(added > 0);
    });
}

bool UseCertificateChainFile(ssl_ctx_st* context, const FileLocation& file) {
    return WithFile(file, [context](const FileBytes& bytes) {
        const CryptoFunctions& crypto = Crypto();
        std::vector<X509*> certificates;
        if (!ReadAll(bytes, crypto.PEM_read_bio_X509, crypto.X509_free, certificates)) return false;
        if (certificates.empty()) return false;
        const bool used = TlsLibrary::UseCertificate(context, certificates.front()) &&
                          TlsLibrary::ClearChainCertificates(context);
        crypto.X509_free(certificates.front());
        // The chain takes each certificate over once it is added.
        std::size_t next = 1;
        for (; used && next < certificates.size(); ++next)
            if (!TlsLibrary::AddChainCertificate(context, certificates[next])) break;
        for (std::size_t left = next; left < certificates.size(); ++left)
            crypto.X509_free(certificates[left]);
        return Succeeded(used && next == certificates.size());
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
