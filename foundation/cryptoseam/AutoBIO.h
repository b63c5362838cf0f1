// AutoBIO: the owner of a crypto-library BIO, or of a chain of them given by its head; the whole
// chain is freed with it. NewBIO makes one.
#pragma once

#include "foundation/cryptoseam/CryptoTypes.h"

class AutoBIO {
public:
    AutoBIO() noexcept = default;
    explicit AutoBIO(BIO* bio) noexcept : bio_(bio) {}
    AutoBIO(AutoBIO&& other) noexcept : bio_(other.Release()) {}
    AutoBIO& operator=(AutoBIO&& other) noexcept;
    ~AutoBIO() { DisposeBIO(bio_); }

    BIO* Get() const noexcept { return bio_; }
    // Gives up ownership; the owner is null afterwards.
    BIO* Release() noexcept;

    // Frees the chain that starts at `bio` (BIO_free_all); nothing for null.
    static void DisposeBIO(BIO* bio) noexcept;

private:
    BIO* bio_ = nullptr;
};

// A new BIO of the given kind. Throws NewBIOFailed.
AutoBIO NewBIO(const BIO_METHOD* method);
