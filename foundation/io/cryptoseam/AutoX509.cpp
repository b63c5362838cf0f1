// Certificate ownership and reading certificates from PEM files.
#include "foundation/io/cryptoseam/AutoX509.h"

#include "foundation/io/cryptoseam/AutoBIO.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/cryptoseam/OpenSSLError.h"

void DisposeX509(X509* certificate) noexcept {
    if (!certificate) return;
    // A certificate exists only once the library is bound, so Crypto() cannot fail here.
    try {
        Crypto().X509_free(certificate);
    } catch (...) {
    }
}

AutoX509 ReadX509File(const FileLocation& location) {
    AutoBIO file = NewFileReadBIO(location);
    AutoX509 certificate(Crypto().PEM_read_bio_X509(file.Get(), nullptr, nullptr, nullptr));
    if (!certificate.Get()) throw PEMReadX509Failed();
    return certificate;
}
