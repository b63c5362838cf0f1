// OpenSSLError: the root of the failures of crypto-library calls, and the failure classes of the
// calls made in this folder and by the hashing layer. A failure class adds nothing: it is thrown
// right after the library call it is named after fails, and its text is what the library left in
// the calling thread's error queue.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"

#include <mutex>
#include <string>

class OpenSSLError : public DebuggableException {
public:
    // Takes every code from the calling thread's error queue (emptying it) and keeps their reason
    // texts, oldest first: the failure's reasons are those queued when it is raised, whenever and
    // on whichever thread it is read.
    OpenSSLError() noexcept;
    OpenSSLError(const OpenSSLError& other);
    OpenSSLError& operator=(const OpenSSLError&) = delete;

    // The text "R1; R2 (ClassName)" of the kept reasons; with none, the class name alone. Made on
    // the first call, safely when threads race for it. Never throws.
    const char* what() const noexcept override;
    // The same text. The library's reason texts are ASCII.
    UStringRef<UTF8> uwhat() const noexcept override;

private:
    std::string reasons_;
    mutable std::once_flag made_;
    mutable std::string text_;
};

// The library's reason text of one queued error code, or "Error reason string is null, code = N.\n"
// (with its line feed) when the library has none.
std::string reasonErrorString(unsigned long code);

// The library's random generator did not deliver (RAND_bytes).
class RAND_bytesFailed : public OpenSSLError {};
// A BIO could not be made (BIO_new).
class NewBIOFailed : public OpenSSLError {};
// A digest BIO could not be made or set to its digest (BIO_new, BIO_set_md).
class NewDigestBIOFailed : public OpenSSLError {};
// Writing to a BIO failed (BIO_write).
class BIOWriteFailed : public OpenSSLError {};
// Reading from a BIO failed (BIO_read, BIO_gets).
class BIOReadFailed : public OpenSSLError {};
// Flushing a BIO failed (BIO_flush).
class FlushBIOFailed : public OpenSSLError {};
// A file could not be opened as a BIO for reading (BIO_new_file).
class BIO_read_filenameFailed : public OpenSSLError {};
// A file could not be opened as a BIO for writing (BIO_new_file).
class BIO_write_filenameFailed : public OpenSSLError {};
// No PEM certificate could be read (PEM_read_bio_X509).
class PEMReadX509Failed : public OpenSSLError {};
