// PKCS7Signer: a DataReceiver that turns the bytes of a document into an S/MIME multipart/signed
// message with a detached PKCS#7 signature, streaming: the header and preamble, the document as
// the first part exactly as received (the digest covers those bytes and nothing else), then the
// signature part in Base64. Every line break it writes itself is CR LF:
//
//     MIME-Version: 1.0
//     Content-Type: multipart/signed; protocol="application/x-pkcs7-signature"; micalg=<digest>;
//      boundary="<boundary>"                                        (on one line)
//
//     This is an S/MIME signed message
//
//     --<boundary>
//     <the document>
//     --<boundary>
//     Content-Type: application/x-pkcs7-signature; name="smime.p7s"
//     Content-Transfer-Encoding: base64
//     Content-Disposition: attachment; filename="smime.p7s"
//
//     <Base64 of the SignedData, 64 characters a line, each ended by LF>
//
//     --<boundary>--
//
// One boundary, chosen at random when the signer is made, serves every message it writes.
//
// SignedDataWriter is the same signer writing into an output whose stream it starts and ends
// around the message, for the report and archive writers; its binding is virtual so that their
// tests can stand in for it.
#pragma once

#include "agent/crypto/pkcs7/PKCS7Objects.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/formats/hashing/OpenSSLHashReceiver.h"
#include "foundation/formats/mime/MultipartWriter.h"
#include "foundation/io/cryptoseam/CryptoTypes.h"
#include "foundation/text/streams/DataAppender.h"
#include "foundation/text/streams/DataReceiver.h"

#include <string>

class PKCS7Signer : public DataReceiver {
public:
    PKCS7Signer() = default;
    PKCS7Signer(const PKCS7Signer&) = delete;
    PKCS7Signer& operator=(const PKCS7Signer&) = delete;

    // Binds where the message goes, the signer's certificate and key, the digest (by name, written
    // as it is given as the "micalg" parameter) and further certificates to carry (may be null);
    // all are the caller's. Returns the signer.
    DataReceiver& operator()(DataReceiver& output, X509* certificate, EVP_PKEY* key,
                             const UStringRef<UTF8>& digestName, stack_st_X509* extraCertificates);

    // Prepares the signature object and the digest, starts the output and writes the header; a
    // digest name outside the table fails here (NewDigestBIOFailed), before the output starts.
    void Start() override;
    // The document's bytes, to the output and to the digest.
    void Receive(ConstData bytes) override;
    // Writes the signature part and the close delimiter and ends the output.
    void ReceiveEnd() override;
    using DataReceiver::Receive;

    const std::string& Boundary() const { return boundarySource_.Boundary().Text(); }

private:
    DataReceiver& Output() const;
    void Write(const std::string& text) const;

    X509* certificate_ = nullptr;
    EVP_PKEY* key_ = nullptr;
    stack_st_X509* extraCertificates_ = nullptr;
    AutoPKCS7 signature_;
    DataReceiver* output_ = nullptr;
    MultipartWriter boundarySource_;
    OpenSSLHashReceiver contentHasher_;
    DataReceiver* contentDigest_ = nullptr;
    const EVP_MD* digest_ = nullptr;
    std::string digestName_;
};

class SignedDataWriter : public DataReceiver {
public:
    SignedDataWriter() = default;
    SignedDataWriter(const SignedDataWriter&) = delete;
    SignedDataWriter& operator=(const SignedDataWriter&) = delete;

    // As PKCS7Signer binds; returns the writer.
    virtual DataReceiver& operator()(DataReceiver& output, X509* certificate, EVP_PKEY* key,
                                     const UStringRef<UTF8>& digestName,
                                     stack_st_X509* extraCertificates);

    // The output's Start, then the signer's.
    void Start() override;
    void Receive(ConstData bytes) override;
    // The signer's end, then the output's.
    void ReceiveEnd() override;
    using DataReceiver::Receive;

    const std::string& Boundary() const { return signer_.Boundary(); }

private:
    PKCS7Signer signer_;
    DataAppender appender_;
    DataReceiver* output_ = nullptr;
    DataReceiver* signing_ = nullptr;
};
