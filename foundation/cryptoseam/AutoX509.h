// AutoX509: the owner of one reference to a crypto-library certificate; ReadX509File reads one
// from a PEM file.
#pragma once

#include "foundation/cryptoseam/CryptoTypes.h"
#include "foundation/filelocation/FileLocation.h"

class AutoX509 {
public:
    AutoX509() noexcept = default;
    explicit AutoX509(X509* certificate) noexcept : certificate_(certificate) {}
    AutoX509(AutoX509&& other) noexcept : certificate_(other.Release()) {}
    AutoX509& operator=(AutoX509&& other) noexcept;
    ~AutoX509() { DisposeX509(certificate_); }

    X509* Get() const noexcept { return certificate_; }
    X509* Release() noexcept;

    // Drops one reference (X509_free); nothing for null.
    static void DisposeX509(X509* certificate) noexcept;

private:
    X509* certificate_ = nullptr;
};

// The first PEM certificate of the file. Throws BIO_read_filenameFailed when the file cannot be
// opened and PEMReadX509Failed when it holds no readable certificate.
AutoX509 ReadX509File(const FileLocation& location);
