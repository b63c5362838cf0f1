// BIO ownership.
#include "foundation/io/cryptoseam/AutoBIO.h"

#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/cryptoseam/OpenSSLError.h"

void DisposeBIO(BIO* bio) noexcept {
    if (!bio) return;
    // A BIO exists only once the library is bound, so Crypto() cannot fail here.
    try {
        Crypto().BIO_free_all(bio);
    } catch (...) {
    }
}

AutoBIO NewBIO(const BIO_METHOD* method) {
    AutoBIO bio(Crypto().BIO_new(method));
    if (!bio.Get()) throw NewBIOFailed();
    return bio;
}
