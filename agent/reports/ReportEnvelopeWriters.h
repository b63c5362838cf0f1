// The envelope writers of a report's file chain, as the report writer sees them: the S/MIME
// signer and the PKCS#7 encrypter belong to the crypto envelope layer above the reports, which
// implements these interfaces and installs their maker (ReportFileServices). Each writer is a
// DataReceiver that, once bound, takes the report text and writes its envelope to `out`.
#pragma once

#include "foundation/io/cryptoseam/CryptoTypes.h"
#include "foundation/text/streams/DataReceiver.h"

#include <string_view>

// Writes an S/MIME "multipart/signed" message with a detached PKCS#7 signature.
class SignedDataWriter : public DataReceiver {
public:
    // Binds the writer to `out` with the signer's certificate and key (used, not taken over),
    // the digest's name and extra certificates (null: none); returns the receiver to write into.
    virtual DataReceiver& operator()(DataReceiver& out, X509* certificate, EVP_PKEY* privateKey,
                                     std::string_view digestName, OPENSSL_STACK* extra) = 0;
};

// Writes "##SE001", a NUL byte and PKCS#7 enveloped data for one recipient.
class EncryptedFileWriter : public DataReceiver {
public:
    // Binds the writer to `out` for the recipient's certificate (used, not taken over) and the
    // named cipher; returns the receiver to write into.
    virtual DataReceiver& operator()(DataReceiver& out, X509* recipient,
                                     std::string_view cipherName) = 0;
};

// The cipher of encrypted reports.
inline constexpr std::string_view cReportCipherName = "aes-256-cbc";
