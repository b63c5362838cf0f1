// The streaming enveloped-data writer: the header pieces around the library's key transport, the
// chunked content and the closing end-of-contents octets.
#include "agent/crypto/envelopes/encrypted/PKCS7Encryptor.h"

#include "agent/crypto/envelopes/encrypted/ASN1Encoding.h"
#include "foundation/io/cryptoseam/CryptoFailures.h"
#include "foundation/text/streams/StreamTargetNotSet.h"

#include <algorithm>
#include <cstring>

namespace {

// The leading members of the library's enveloped-data structures (its public layout): the
// version, the recipient infos and the encrypted content's type and algorithm.
struct EncryptedContentLayout {
    ASN1_OBJECT* contentType;
    X509_ALGOR* algorithm;
};
struct EnvelopedLayout {
    ASN1_INTEGER* version;
    OPENSSL_STACK* recipientInfos;
    EncryptedContentLayout* encryptedContent;
};

constexpr unsigned char fileSignature[8] = {'#', '#', 'S', 'E', '0', '0', '1', 0};
constexpr unsigned char indefiniteSequence[2] = {0x30, 0x80};
constexpr unsigned char indefiniteExplicit0[2] = {0xA0, 0x80};
constexpr unsigned char endOfContents[2] = {0x00, 0x00};
constexpr unsigned char octetStringTag = 0x04;

ConstData Bytes(const unsigned char* bytes, std::size_t size) {
    return ConstData(bytes, bytes + size);
}

template <std::size_t N>
ConstData Bytes(const unsigned char (&bytes)[N]) {
    return Bytes(bytes, N);
}

ConstData Bytes(const SizedAutoArray<unsigned char>& bytes) {
    return Bytes(bytes.begin(), bytes.Size());
}

// The minimal definite length of `count` bytes: one byte below 128, else 0x80 + the number of
// length bytes and the count in big-endian order.
std::size_t DefiniteLength(std::size_t count, unsigned char (&out)[5]) {
    if (count < 0x80) {
        out[0] = static_cast<unsigned char>(count);
        return 1;
    }
    std::size_t bytes = 0;
    for (std::size_t rest = count; rest != 0; rest >>= 8)
        ++bytes;
    out[0] = static_cast<unsigned char>(0x80 | bytes);
    for (std::size_t i = 0; i < bytes; ++i)
        out[bytes - i] = static_cast<unsigned char>(count >> (8 * i));
    return bytes + 1;
}

} // namespace

ConstData EncryptedFileSignature() {
    return Bytes(fileSignature);
}

// ---- ASN1IndefiniteStringEncoder -----------------------------------------------------------

DataReceiver& ASN1IndefiniteStringEncoder::operator()(DataReceiver& output) {
    output_ = &output;
    return *this;
}

DataReceiver& ASN1IndefiniteStringEncoder::Output() const {
    if (output_ == nullptr) throw StreamTargetNotSet();
    return *output_;
}

void ASN1IndefiniteStringEncoder::Start() {
    used_ = 0;
    Output().Start();
    Output().Receive(Bytes(indefiniteExplicit0));
}

void ASN1IndefiniteStringEncoder::Receive(ConstData bytes) {
    const unsigned char* at = bytes.begin();
    while (at != bytes.end()) {
        const std::size_t take = std::min<std::size_t>(chunk_.size() - used_,
                                                       static_cast<std::size_t>(bytes.end() - at));
        std::memcpy(chunk_.data() + used_, at, take);
        used_ += take;
        at += take;
        if (used_ == chunk_.size()) Flush();
    }
}

void ASN1IndefiniteStringEncoder::ReceiveEnd() {
    Flush();
    Output().Receive(Bytes(endOfContents));
    Output().ReceiveEnd();
}

void ASN1IndefiniteStringEncoder::Flush() {
    if (used_ == 0) return;
    DataReceiver& output = Output();
    unsigned char length[5];
    const std::size_t lengthSize = DefiniteLength(used_, length);
    output.Receive(Bytes(&octetStringTag, 1));
    output.Receive(Bytes(length, lengthSize));
    output.Receive(Bytes(chunk_.data(), used_));
    used_ = 0;
}

// ---- PKCS7Encryptor --------------------------------------------------------------------------

DataReceiver& PKCS7Encryptor::operator()(DataReceiver& output, stack_st_X509* recipients,
                                         const EVP_CIPHER* cipher) {
    output_ = &output;
    recipients_ = recipients;
    cipher_ = cipher;
    return *this;
}

DataReceiver& PKCS7Encryptor::Output() const {
    if (output_ == nullptr) throw StreamTargetNotSet();
    return *output_;
}

void PKCS7Encryptor::Write(ConstData bytes) const {
    output_->Receive(bytes);
}

void PKCS7Encryptor::Start() {
    DataReceiver& output = Output();
    AutoPKCS7 envelope = CreatePKCS7();
    SetType(envelope.Get(), pkcs7EnvelopedNID);
    SetCipher(envelope.Get(), cipher_);
    AddRecipients(envelope.Get(), recipients_);
    envelope_ = std::move(envelope);
    contentInput_ = &encoder_(appender_(output));
    // The library draws the key and IV here and encrypts the key for every recipient: the header
    // pieces are encoded after it so that they carry that material.
    cipherChain_ = PKCS7DataInit(envelope_.Get(), *contentInput_);
    const auto* enveloped = static_cast<const EnvelopedLayout*>(GetEnveloped(envelope_.Get()));
    const SizedAutoArray<unsigned char> type = ASN1Encode(envelope_.Get()->type);
    const SizedAutoArray<unsigned char> version = ASN1Encode(enveloped->version);
    const SizedAutoArray<unsigned char> recipientInfos = ASN1EncodeSet(enveloped->recipientInfos);
    const SizedAutoArray<unsigned char> contentType =
        ASN1Encode(enveloped->encryptedContent->contentType);
    const SizedAutoArray<unsigned char> algorithm =
        ASN1Encode(enveloped->encryptedContent->algorithm);
    output.Start();
    Write(Bytes(indefiniteSequence));
    Write(Bytes(type));
    Write(Bytes(indefiniteExplicit0));
    Write(Bytes(indefiniteSequence));
    Write(Bytes(version));
    Write(Bytes(recipientInfos));
    Write(Bytes(indefiniteSequence));
    Write(Bytes(contentType));
    Write(Bytes(algorithm));
    contentInput_->Start();
}

void PKCS7Encryptor::Receive(ConstData bytes) {
    if (cipherChain_.IsEmpty()) throw StreamTargetNotSet();
    cipherChain_.Front() << bytes;
}

void PKCS7Encryptor::ReceiveEnd() {
    if (cipherChain_.IsEmpty() || contentInput_ == nullptr) throw StreamTargetNotSet();
    FlushBIO(cipherChain_.Front());
    contentInput_->ReceiveEnd();
    for (int i = 0; i < 4; ++i)
        Write(Bytes(endOfContents));
    Output().ReceiveEnd();
}

// ---- EncryptedFileWriter ---------------------------------------------------------------------

DataReceiver& EncryptedFileWriter::operator()(DataReceiver& output, X509* recipient,
                                              const EVP_CIPHER* cipher) {
    AutoX509Stack recipients = CreateX509Stack();
    PushX509(recipients, recipient);
    recipients_ = std::move(recipients);
    output_ = &output;
    encrypting_ = &encryptor_(appender_(output), recipients_.Get(), cipher);
    return *this;
}

void EncryptedFileWriter::Start() {
    if (output_ == nullptr || encrypting_ == nullptr) throw StreamTargetNotSet();
    output_->Start();
    output_->Receive(EncryptedFileSignature());
    encrypting_->Start();
}

void EncryptedFileWriter::Receive(ConstData bytes) {
    if (encrypting_ == nullptr) throw StreamTargetNotSet();
    encrypting_->Receive(bytes);
}

void EncryptedFileWriter::ReceiveEnd() {
    if (output_ == nullptr || encrypting_ == nullptr) throw StreamTargetNotSet();
    encrypting_->ReceiveEnd();
    output_->ReceiveEnd();
}
