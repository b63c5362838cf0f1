// Streaming PKCS#7 enveloped data: the content is encrypted and encoded as it arrives, so that
// neither the plaintext nor the ciphertext is ever held whole and no length is known in advance.
// Every length that covers the content is BER's indefinite form, and the encrypted content is an
// indefinite-length constructed OCTET STRING of definite chunks of at most 1024 bytes:
//
//     30 80                                   ContentInfo
//        06 09 2A 86 48 86 F7 0D 01 07 03     envelopedData
//        A0 80                                [0]
//           30 80                             EnvelopedData
//              02 01 00                       version 0
//              31 ...                         recipient infos, in the order given
//              30 80                          EncryptedContentInfo
//                 06 09 ... 07 01             data
//                 30 ...                      the cipher and its IV
//                 A0 80                       encrypted content
//                    04 82 04 00 <1024 bytes> one full chunk, as often as they come
//                    04 <n> <n bytes>         the rest, when there is one
//                 00 00
//              00 00
//           00 00
//        00 00
//     00 00
//
// EncryptedFileWriter puts the 8 bytes "##SE001" and NUL in front: the form of the encrypted
// reports and archives. Each stream gets a new key and IV, drawn by the crypto library.
#pragma once

#include "agent/crypto/pkcs7/PKCS7Objects.h"
#include "agent/crypto/stores/CertificateStacks.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/io/cryptoseam/AutoBIO.h"
#include "foundation/io/cryptoseam/CryptoTypes.h"
#include "foundation/text/streams/DataAppender.h"
#include "foundation/text/streams/DataReceiver.h"

#include <array>
#include <cstddef>

// The signature at the head of an encrypted file: "##SE001" and a zero byte.
ConstData EncryptedFileSignature();

// Writes what it receives as A0 80, chunks of 04 <minimal length> <bytes> of at most 1024 bytes
// each, and 00 00 at the end. Memory: the one chunk.
class ASN1IndefiniteStringEncoder : public DataReceiver {
public:
    static constexpr std::size_t chunkSize = 1024;

    // Binds the output; returns the encoder.
    DataReceiver& operator()(DataReceiver& output);

    // Starts the output and writes A0 80.
    void Start() override;
    void Receive(ConstData bytes) override;
    // The last chunk, 00 00, then the output's end.
    void ReceiveEnd() override;
    using DataReceiver::Receive;

private:
    DataReceiver& Output() const;
    void Flush();

    DataReceiver* output_ = nullptr;
    std::array<unsigned char, chunkSize> chunk_{};
    std::size_t used_ = 0;
};

// The bare envelope for a list of recipients and a content cipher.
class PKCS7Encryptor : public DataReceiver {
public:
    PKCS7Encryptor() = default;
    PKCS7Encryptor(const PKCS7Encryptor&) = delete;
    PKCS7Encryptor& operator=(const PKCS7Encryptor&) = delete;

    // Records the output, the recipients and the cipher (all the caller's, to outlive the
    // streams); nothing is written yet. Returns the encryptor.
    DataReceiver& operator()(DataReceiver& output, stack_st_X509* recipients,
                             const EVP_CIPHER* cipher);

    // Makes the envelope (a new key and IV), starts the output and writes everything before the
    // content. Throws CreatePKCS7Failed, PKCS7SetTypeFailed, PKCS7SetCipherFailed,
    // PKCS7AddRecipientFailed, PKCS7DataInitFailed, ASN1Encode_Failed; the output's own failures
    // pass through.
    void Start() override;
    // Encrypts the bytes; whole cipher blocks go on as they form. Throws BIOWriteFailed.
    void Receive(ConstData bytes) override;
    // The padded last block, the ends of the content and of the four constructed values, then the
    // output's end. Throws FlushBIOFailed.
    void ReceiveEnd() override;
    using DataReceiver::Receive;

private:
    DataReceiver& Output() const;
    void Write(ConstData bytes) const;

    stack_st_X509* recipients_ = nullptr;
    const EVP_CIPHER* cipher_ = nullptr;
    AutoPKCS7 envelope_;
    DataReceiver* output_ = nullptr;
    DataReceiver* contentInput_ = nullptr;
    DataAppender appender_;
    ASN1IndefiniteStringEncoder encoder_;
    AutoBIODeque cipherChain_;
};

// The file signature, then the envelope for one recipient. The output sees exactly one Start and
// one ReceiveEnd per stream. Binding is virtual so that tests can stand in for the writer.
class EncryptedFileWriter : public DataReceiver {
public:
    EncryptedFileWriter() = default;
    EncryptedFileWriter(const EncryptedFileWriter&) = delete;
    EncryptedFileWriter& operator=(const EncryptedFileWriter&) = delete;

    // Replaces the recipient list by one holding a reference to `recipient` and binds the
    // encryptor behind an appender on `output`; returns the writer.
    virtual DataReceiver& operator()(DataReceiver& output, X509* recipient,
                                     const EVP_CIPHER* cipher);

    // The output's Start, the signature, then the encryptor's Start.
    void Start() override;
    void Receive(ConstData bytes) override;
    // The encryptor's end, then the output's.
    void ReceiveEnd() override;
    using DataReceiver::Receive;

private:
    AutoX509Stack recipients_;
    PKCS7Encryptor encryptor_;
    DataAppender appender_;
    DataReceiver* output_ = nullptr;
    DataReceiver* encrypting_ = nullptr;
};
