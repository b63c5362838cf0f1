// BIO ownership.
#include "foundation/cryptoseam/AutoBIO.h"

#include "foundation/cryptoseam/CryptoBinding.h"
#include "foundation/cryptoseam/OpenSSLError.h"

AutoBIO& AutoBIO::operator=(AutoBIO&& other) noexcept {
    if (this != &other) {
        DisposeBIO(bio_);
        bio_ = other.Release();
    }
    return *this;
}

BIO* AutoBIO::Release() noexcept {
    BIO* bio = bio_;
    bio_ = nullptr;
    return bio;
}

void AutoBIO::DisposeBIO(BIO* bio) noexcept {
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
