// The A2A channel's protocol steps: the payload cipher, sending, the receive checks and the
// handshake request's reading.
#include "agent/net/a2a/A2AThread.h"

#include "agent/crypto/envelopes/symmetric/SymmetricCipher.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/formats/base64/VectorAppender.h"
#include "foundation/formats/hashing/SecureRandom.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

constexpr unsigned long lengthLimit = 2147483647UL;
// Magic, sequence number and message id: what the cipher covers of the header.
constexpr std::size_t sealedHeaderSize = A2A::headerSize - A2A::clearSize;

std::string Hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}

// Runs the cipher over `in`; false with `failure` naming the step that failed.
bool RunCipher(const std::vector<unsigned char>& key, const std::vector<unsigned char>& iv,
               const std::uint8_t* in, std::size_t length, bool encrypt,
               std::vector<unsigned char>& out, const char*& failure) {
    VectorAppender target(out);
    SymmetricCipher cipher;
    const char* step = encrypt
                           ? "A2AThread: failed to initialized cipher CTX for encrypting payload"
                           : "A2AThread: failed to initialized cipher CTX for decrypting payload";
    try {
        cipher(target, Crypto().EVP_aes_256_cbc(), key, iv,
               encrypt ? SymmetricCipher::Encrypt : SymmetricCipher::Decrypt);
        cipher.Start();
        step = encrypt ? "A2AThread: failed to encrypt payload text"
                       : "A2AThread: failed to decrypt payload text";
        cipher.Receive(ConstData(in, static_cast<std::uint32_t>(length)));
        step = encrypt ? "A2AThread: failed to finalize cipher CTX for encrypting payload"
                       : "A2AThread: failed to finalize cipher CTX for decrypting payload";
        cipher.ReceiveEnd();
    } catch (const DebuggableException&) {
        failure = step;
        return false;
    }
    return true;
}

// A reader over the handshake request that never reads past its end.
class RequestReader {
public:
    RequestReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool Has(std::size_t count) const { return size_ - at_ >= count; }
    template <class T>
    bool Read(T& value) {
        if (!Has(sizeof value)) return false;
        std::memcpy(&value, data_ + at_, sizeof value);
        at_ += sizeof value;
        return true;
    }
    bool Skip(std::size_t count) {
        if (!Has(count)) return false;
        at_ += count;
        return true;
    }
    // A length (signed, 16 bits) and that many bytes: false when the length is negative or runs
    // past the end.
    bool ReadCounted(std::string& text, std::int16_t& length) {
        if (!Read(length) || length < 0 || !Has(static_cast<std::size_t>(length))) return false;
        text.assign(reinterpret_cast<const char*>(data_ + at_), static_cast<std::size_t>(length));
        at_ += static_cast<std::size_t>(length);
        return true;
    }
    std::size_t Offset() const { return at_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

} // namespace

A2AThread::A2AThread(LogSink log, A2AChannelWriter* writer)
    : log_(std::move(log)), writer_(writer) {}

void A2AThread::Log(const std::string& text) const {
    if (log_) log_(text);
}

int A2AThread::EncryptPayload(unsigned long length, void* in, unsigned long* outLength, void* out,
                              unsigned long ivLength, unsigned char* iv) {
    if (length == 0 || length > lengthLimit || in == nullptr || outLength == nullptr ||
        out == nullptr || ivLength == 0 || ivLength > lengthLimit || iv == nullptr) {
        Log("A2AThread: failed to encrypt due to invalid data");
        return -1;
    }
    if (!session_.active) {
        std::memcpy(out, in, length);
        *outLength = length;
        return 0;
    }
    std::vector<unsigned char> fresh;
    try {
        fresh = SecureRandomBytes(ivLength);
    } catch (const DebuggableException&) {
        Log("A2AThread: failed to create IV for encrypting payload");
        return -1;
    }
    std::memcpy(iv, fresh.data(), ivLength);
    std::vector<unsigned char> sealed;
    const char* failure = nullptr;
    if (!RunCipher(session_.sessionKey, fresh, static_cast<const std::uint8_t*>(in), length, true,
                   sealed, failure)) {
        Log(failure);
        return -1;
    }
    std::memcpy(out, sealed.data(), sealed.size());
    *outLength = sealed.size();
    return 0;
}

int A2AThread::DecryptPayload(unsigned long length, void* in, unsigned long* outLength, void* out,
                              unsigned char* iv) {
    if (length == 0 || length > lengthLimit || in == nullptr || outLength == nullptr ||
        out == nullptr || iv == nullptr) {
        Log("A2AThread: failed to decrypt due to invalid data");
        return -1;
    }
    if (!session_.active) {
        std::memcpy(out, in, length);
        *outLength = length;
        return 0;
    }
    const std::vector<unsigned char> vector(iv, iv + A2A::ivSize);
    std::vector<unsigned char> clear;
    const char* failure = nullptr;
    if (!RunCipher(session_.sessionKey, vector, static_cast<const std::uint8_t*>(in), length, false,
                   clear, failure)) {
        Log(failure);
        return -1;
    }
    // Padding only ever shortens the text.
    if (clear.size() > length) return -1;
    std::memcpy(out, clear.data(), clear.size());
    *outLength = clear.size();
    return 0;
}

int A2AThread::PackageAndSend(A2AMessageBuffer& message) {
    if (message.Size() < A2A::headerSize) return -1;
    const std::size_t payloadLength = message.PayloadSize();
    message.SetMagic(A2A::headerMagic);
    message.SetSequence(++session_.sendSequence);
    switch (message.Id()) {
    case A2A::ChangeNotice:
    case A2A::SeedNotice: {
        std::int32_t type = 0;
        if (payloadLength < sizeof type) return -1;
        std::memcpy(&type, message.Payload(), sizeof type);
        if (type < A2A::ComputerNameChange || type > A2A::EdrAgentReset) return -1;
        break;
    }
    case A2A::Passthrough:
        answerAwaited_ = true;
        break;
    case A2A::AsyncPassthrough:
        break;
    default:
        return -1;
    }
    // The clear part, and as much of the header after it as the message holds; the cipher
    // overwrites the rest.
    std::vector<std::uint8_t> output(message.Size() + A2A::ivSize, 0);
    std::memcpy(output.data(), message.Data(),
                std::min<std::size_t>(message.Size(), A2A::headerSize + 4));
    unsigned long sealedLength = 0;
    if (EncryptPayload(payloadLength + sealedHeaderSize, message.Data() + A2A::clearSize,
                       &sealedLength, output.data() + A2A::clearSize, A2A::ivSize,
                       output.data() + 4) != 0) {
        Log("A2AThread: failed to encrypt payload in order to send to agent");
        return -1;
    }
    const unsigned long long total = sealedLength + A2A::clearSize;
    if (total > std::numeric_limits<std::uint32_t>::max()) {
        Log("A2AThread: failed to encrypt due to too long message");
        return -1;
    }
    const auto length = static_cast<std::uint32_t>(total);
    std::memcpy(output.data(), &length, sizeof length);
    if (writer_ == nullptr || !writer_->Write(output.data(), length)) return -1;
    Log("A2AThread: PackageAndSend msgTyp= " + std::to_string(message.Id()) +
        ", sent= " + std::to_string(length) + ", Actual= " + std::to_string(length) + ".");
    return 0;
}

bool A2AThread::ReceiveMessage(const std::uint8_t* data, std::size_t length,
                               A2AMessageBuffer& message) {
    if (data == nullptr || length < A2A::headerSize + 4) return false;
    std::vector<std::uint8_t>& bytes = message.Bytes();
    bytes.assign(length, 0);
    std::memcpy(bytes.data(), data, A2A::headerSize + 4);
    unsigned long clearLength = 0;
    std::uint8_t iv[A2A::ivSize];
    std::memcpy(iv, data + 4, sizeof iv);
    if (DecryptPayload(length - A2A::clearSize, const_cast<std::uint8_t*>(data + A2A::clearSize),
                       &clearLength, bytes.data() + A2A::clearSize, iv) != 0 ||
        clearLength < sealedHeaderSize) {
        Log("A2AThread: unable to decrypt msg received from client");
        return false;
    }
    bytes.resize(A2A::clearSize + clearLength);
    if (message.Magic() != A2A::headerMagic) {
        Log("A2AThread: tag mismatch on received msg from client");
        return false;
    }
    const std::uint32_t expected = session_.receivedSequence + 1;
    if (message.Sequence() != expected) {
        Log("A2AThread: SeqNum mismatch. rx= " + std::to_string(message.Sequence()) +
            ", expected= " + std::to_string(expected) + ".");
        return false;
    }
    session_.receivedSequence = message.Sequence();
    if (message.Id() == A2A::Passthrough || message.Id() == A2A::AsyncPassthrough) {
        if (message.PayloadSize() < A2A::payloadHeadSize) return false;
        const std::uint32_t dataLength = message.Word(A2A::headerSize + 4);
        if (dataLength > message.PayloadSize() - A2A::payloadHeadSize) return false;
    }
    return true;
}

bool A2AThread::ReadHandshakeRequest(const std::uint8_t* payload, std::size_t length,
                                     A2AHandshakeRequest& request) {
    if (payload == nullptr || length < 4 || std::memcmp(payload, "a2am", 4) != 0) {
        Log("A2AThread: handshake magic check failure");
        return false;
    }
    Log("A2AThread: header magic matches");
    Log("A2AThread: len: " + std::to_string(length));
    RequestReader reader(payload, length);
    std::uint16_t minimum = 0, maximum = 0, alternative = 0;
    std::uint32_t nonce = 0;
    std::uint16_t mask = 0;
    session_.range = {};
    // The fixed part: magic, versions, nonce, reserved word, mask and the alternative maximum.
    if (!reader.Skip(4) || !reader.Read(minimum) || !reader.Read(maximum) || !reader.Read(nonce) ||
        !reader.Skip(4) || !reader.Read(mask) || !reader.Read(alternative)) {
        Log("A2AThread: invalid capability string");
        return false;
    }
    const std::uint32_t sentMaximum = maximum != 0 ? maximum : alternative != 0 ? alternative : 1;
    const std::uint32_t effectiveMinimum = std::max<std::uint32_t>(minimum, interfaceVersion);
    const std::uint32_t effectiveMaximum = std::min<std::uint32_t>(sentMaximum, interfaceVersion);
    Log("A2AThread: minimumVersion sent: " + std::to_string(minimum));
    Log(maximum == 0 && alternative == 0
            ? std::string("A2AThread: maximumVersion sent: UNKNOWN")
            : "A2AThread: maximumVersion sent: " + std::to_string(sentMaximum));
    Log("A2AThread: final effective interface range: " + std::to_string(effectiveMinimum) + ", " +
        std::to_string(effectiveMaximum));
    if (effectiveMaximum < effectiveMinimum) {
        Log("A2AThread: version check failure");
        return false;
    }
    session_.range = {effectiveMinimum, effectiveMaximum};
    request.nonce = nonce;
    request.capabilityMask = mask;
    session_.capabilityMask = mask;
    Log("A2AThread: nonce sent: 0x" + Hex(nonce));
    Log("A2AThread: capability mask sent: 0x" + Hex(mask));
    Log(std::string("A2AThread: remote agent ") +
        ((mask & 2) != 0 ? "supports" : "does not support") + " quarantine");

    std::int16_t count = 0;
    if (!reader.ReadCounted(request.capabilities, count)) {
        Log("A2AThread: invalid capability string");
        return false;
    }
    session_.capabilities = request.capabilities;
    Log("A2AThread: Capability String len = " + std::to_string(count) + ", value = [" +
        request.capabilities + "].");
    if (!reader.ReadCounted(request.productId, count)) {
        Log("A2AThread: invalid product id");
        return false;
    }
    Log("A2AThread: client_product_len: " + std::to_string(count) +
        ", client_product: " + request.productId);
    session_.productId = request.productId;
    if (!reader.ReadCounted(request.clientId, count)) {
        Log("A2AThread: invalid client id");
        return false;
    }
    Log("A2AThread: client_id_len: " + std::to_string(count) + ", client_id: " + request.clientId);
    session_.clientId = request.clientId;
    const std::size_t signedEnd = reader.Offset();
    std::string signature;
    if (!reader.ReadCounted(signature, count)) {
        Log("A2AThread: invalid signature length");
        return false;
    }
    Log("A2AThread: client_sig_len: " + std::to_string(count));
    request.signedBytes.assign(payload, payload + signedEnd);
    request.signature.assign(signature.begin(), signature.end());
    request.chain.assign(reinterpret_cast<const char*>(payload) + reader.Offset(),
                         length - reader.Offset());
    return true;
}
