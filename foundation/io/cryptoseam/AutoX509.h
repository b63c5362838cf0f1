// AutoX509: the owner of one reference to a crypto-library certificate; ReadX509File reads one
// from a PEM file.
#pragma once

#include "foundation/io/cryptoseam/CryptoOwner.h"
#include "foundation/io/cryptoseam/CryptoTypes.h"
#include "foundation/io/filelocation/FileLocation.h"

// Drops one reference to the certificate (X509_free); nothing for null.
void DisposeX509(X509* certificate) noexcept;

class AutoX509 : public CryptoOwner<X509, DisposeX509> {
public:
    using CryptoOwner::CryptoOwner;
};

// The first PEM certificate of the file. Throws BIO_read_filenameFailed when the file cannot be
// opened and PEMReadX509Failed when it holds no readable certificate.
AutoX509 ReadX509File(const FileLocation& location);
