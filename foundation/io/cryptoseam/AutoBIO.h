// AutoBIO: the owner of a crypto-library BIO, or of a chain of them given by its head; the whole
// chain is freed with it. NewBIO makes one.
#pragma once

#include "foundation/io/cryptoseam/CryptoOwner.h"
#include "foundation/io/cryptoseam/CryptoTypes.h"

// Frees the chain that starts at `bio` (BIO_free_all); nothing for null.
void DisposeBIO(BIO* bio) noexcept;

class AutoBIO : public CryptoOwner<BIO, DisposeBIO> {
public:
    using CryptoOwner::CryptoOwner;
};

// A new BIO of the given kind. Throws NewBIOFailed.
AutoBIO NewBIO(const BIO_METHOD* method);
