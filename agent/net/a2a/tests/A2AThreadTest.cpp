// The A2A channel's protocol: the payload cipher with and without a session, the framing of a
// sent message (its clear part, its length field, what decrypts), the messages the send step
// refuses, the checks of a received message, and the reading of the companion's handshake
// request with its interface versions and every length it announces.
#include "agent/net/a2a/A2AThread.h"

#include "agent/crypto/envelopes/symmetric/SymmetricCipher.h"
#include "foundation/formats/base64/VectorAppender.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

class RecordingWriter : public A2AChannelWriter {
public:
    bool Write(const std::uint8_t* data, std::size_t size) override {
        written.emplace_back(data, data + size);
        return ok;
    }
    std::vector<std::vector<std::uint8_t>> written;
    bool ok = true;
};

struct Channel {
    explicit Channel(bool active = true)
        : thread([this](const std::string& line) { lines.push_back(line); }, &writer) {
        thread.Session().active = active;
        thread.Session().sessionKey = Key();
    }
    static std::vector<std::uint8_t> Key() {
        std::vector<std::uint8_t> key(32);
        for (std::size_t i = 0; i < key.size(); ++i)
            key[i] = static_cast<std::uint8_t>(i * 7 + 1);
        return key;
    }
    bool Logged(const std::string& line) const {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    std::vector<std::string> lines;
    RecordingWriter writer;
    A2AThread thread;
};

std::uint32_t WordAt(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// What a written message holds from offset 20 on, decrypted with the session key.
std::vector<std::uint8_t> Opened(const std::vector<std::uint8_t>& written) {
    std::vector<unsigned char> clear;
    VectorAppender target(clear);
    SymmetricCipher cipher;
    cipher(target, Crypto().EVP_aes_256_cbc(), Channel::Key(),
           std::vector<unsigned char>(written.begin() + 4, written.begin() + 20),
           SymmetricCipher::Decrypt);
    cipher.Start();
    cipher.Receive(ConstData(written.data() + 20, static_cast<std::uint32_t>(written.size() - 20)));
    cipher.ReceiveEnd();
    return clear;
}

A2AMessageBuffer Message(std::uint32_t id, const std::vector<std::uint8_t>& payload) {
    // Exactly as large as the message: a read past its end is one past the allocation.
    A2AMessageBuffer message(A2A::headerSize + payload.size());
    message.SetId(id);
    message.Append(payload.data(), payload.size());
    return message;
}

std::vector<std::uint8_t> Notice(std::int32_t type, const std::string& data) {
    std::vector<std::uint8_t> payload(8);
    const auto length = static_cast<std::uint32_t>(data.size());
    std::memcpy(payload.data(), &type, 4);
    std::memcpy(payload.data() + 4, &length, 4);
    payload.insert(payload.end(), data.begin(), data.end());
    return payload;
}

TEST(A2AThreadCipher, PassesBytesUnchangedWithoutASessionAndSealsThemWithOne) {
    const std::string text = "a payload of some length";
    std::vector<std::uint8_t> out(text.size() + 16);
    unsigned long outLength = 0;
    std::uint8_t iv[16] = {};
    Channel clear(false);
    ASSERT_EQ(clear.thread.EncryptPayload(text.size(), const_cast<char*>(text.data()), &outLength,
                                          out.data(), 16, iv),
              0);
    EXPECT_EQ(std::string(out.begin(), out.begin() + static_cast<long>(outLength)), text);

    Channel sealed;
    ASSERT_EQ(sealed.thread.EncryptPayload(text.size(), const_cast<char*>(text.data()), &outLength,
                                           out.data(), 16, iv),
              0);
    // Padded to whole blocks, under a fresh IV.
    EXPECT_EQ(outLength, 32u);
    EXPECT_NE(std::string(out.begin(), out.begin() + static_cast<long>(text.size())), text);
    EXPECT_FALSE(std::all_of(iv, iv + 16, [](std::uint8_t b) { return b == 0; }));
    std::vector<std::uint8_t> back(outLength);
    unsigned long backLength = 0;
    ASSERT_EQ(sealed.thread.DecryptPayload(outLength, out.data(), &backLength, back.data(), iv), 0);
    EXPECT_EQ(std::string(back.begin(), back.begin() + static_cast<long>(backLength)), text);

    // Another key does not open it.
    sealed.thread.Session().sessionKey[0] ^= 1;
    EXPECT_EQ(sealed.thread.DecryptPayload(outLength, out.data(), &backLength, back.data(), iv),
              -1);
    EXPECT_TRUE(sealed.Logged("A2AThread: failed to finalize cipher CTX for decrypting payload"));
}

TEST(A2AThreadCipher, InvalidArgumentsAreRefused) {
    Channel channel;
    std::uint8_t in[4] = {}, out[32] = {}, iv[16] = {};
    unsigned long outLength = 0;
    EXPECT_EQ(channel.thread.EncryptPayload(0, in, &outLength, out, 16, iv), -1);
    EXPECT_EQ(channel.thread.EncryptPayload(4, nullptr, &outLength, out, 16, iv), -1);
    EXPECT_EQ(channel.thread.EncryptPayload(4, in, &outLength, out, 0, iv), -1);
    EXPECT_EQ(channel.thread.EncryptPayload(2147483648UL, in, &outLength, out, 16, iv), -1);
    EXPECT_TRUE(channel.Logged("A2AThread: failed to encrypt due to invalid data"));
    EXPECT_EQ(channel.thread.DecryptPayload(0, in, &outLength, out, iv), -1);
    EXPECT_EQ(channel.thread.DecryptPayload(4, in, &outLength, out, nullptr), -1);
    EXPECT_TRUE(channel.Logged("A2AThread: failed to decrypt due to invalid data"));
}

TEST(A2AThreadSend, TheHeaderTravelsInClearUpToTheIVAndTheRestSealed) {
    Channel channel;
    A2AMessageBuffer message = Message(A2A::ChangeNotice, Notice(A2A::ComputerIdChange, "12345"));
    ASSERT_EQ(channel.thread.PackageAndSend(message), 0);
    ASSERT_EQ(channel.writer.written.size(), 1u);
    const std::vector<std::uint8_t>& sent = channel.writer.written[0];
    // 12 header bytes and 13 payload bytes sealed: 32 bytes of ciphertext, and 20 in clear.
    EXPECT_EQ(sent.size(), 52u);
    EXPECT_EQ(WordAt(sent, 0), 32u + 20u);
    const std::vector<std::uint8_t> clear = Opened(sent);
    ASSERT_EQ(clear.size(), 12u + 13u);
    EXPECT_EQ(WordAt(clear, 0), 0xbf0770bfu);
    EXPECT_EQ(WordAt(clear, 4), 1u);
    EXPECT_EQ(WordAt(clear, 8), 1u);
    EXPECT_EQ(std::string(clear.begin() + 20, clear.end()), "12345");
    EXPECT_TRUE(channel.Logged("A2AThread: PackageAndSend msgTyp= 1, sent= 52, Actual= 52."));

    // Without a session the whole message goes in clear, magic at offset 20; the sequence goes on.
    Channel plain(false);
    A2AMessageBuffer again = Message(A2A::AsyncPassthrough, {'h', 'i'});
    plain.thread.Session().sendSequence = 1;
    ASSERT_EQ(plain.thread.PackageAndSend(again), 0);
    const std::vector<std::uint8_t>& written = plain.writer.written.at(0);
    EXPECT_EQ(written.size(), 34u);
    EXPECT_EQ(WordAt(written, 0), 34u);
    EXPECT_EQ(WordAt(written, 20), 0xbf0770bfu);
    EXPECT_EQ(WordAt(written, 24), 2u);
}

TEST(A2AThreadSend, OnlyKnownNoticesAndPassthroughsAreSent) {
    struct Case {
        std::uint32_t id;
        std::vector<std::uint8_t> payload;
        int result;
    };
    const Case cases[] = {
        {A2A::SeedNotice, Notice(A2A::RelaySelect, "relay-a:52311"), 0},
        {A2A::ChangeNotice, Notice(A2A::EdrAgentReset, ""), 0},
        {A2A::ChangeNotice, Notice(6, ""), -1},
        {A2A::ChangeNotice, Notice(0, ""), -1},
        {A2A::ChangeNotice, {1, 0}, -1},
        // A quarantine notice goes when its entries fill it exactly.
        {A2A::QuarantineNotice, {1, 0, 0, 0, 0, 0, 0, 0}, 0},
        {A2A::QuarantineNotice, {1, 0, 0, 0}, -1},
        {A2A::QuarantineNotice, {1, 0, 0, 0, 1, 0, 0, 0}, -1},
        {A2A::SyncRemediationNotice, {1}, -1},
        {A2A::HandshakeResponse, {1}, -1},
        {A2A::Passthrough, {'q'}, 0},
    };
    for (const Case& c : cases) {
        Channel channel;
        A2AMessageBuffer message = Message(c.id, c.payload);
        EXPECT_EQ(channel.thread.PackageAndSend(message), c.result) << c.id;
        EXPECT_EQ(channel.writer.written.size(), c.result == 0 ? 1u : 0u) << c.id;
        EXPECT_EQ(channel.thread.IsAnswerAwaited(), c.id == A2A::Passthrough) << c.id;
    }
    Channel failing;
    failing.writer.ok = false;
    A2AMessageBuffer message = Message(A2A::AsyncPassthrough, {'x'});
    EXPECT_EQ(failing.thread.PackageAndSend(message), -1);
}

// A passthrough of one to three bytes is a message of 33 to 35 bytes: the send step copies what
// it holds, never the 36 bytes of a longer one.
TEST(A2AThreadSend, AShortPassthroughIsReadNoFurtherThanItsEnd) {
    for (const std::string text : {"a", "ab", "abc"}) {
        Channel channel;
        A2AMessageBuffer message =
            Message(A2A::AsyncPassthrough, std::vector<std::uint8_t>(text.begin(), text.end()));
        ASSERT_EQ(message.Bytes().capacity(), 32u + text.size());
        ASSERT_EQ(channel.thread.PackageAndSend(message), 0);
        const std::vector<std::uint8_t> clear = Opened(channel.writer.written.at(0));
        EXPECT_EQ(std::string(clear.begin() + 12, clear.end()), text);
    }
}

// A message as the companion writes it: sealed with the session key.
std::vector<std::uint8_t> FromCompanion(std::uint32_t id, std::uint32_t sequence,
                                        const std::vector<std::uint8_t>& payload,
                                        std::uint32_t magic = 0xbf0770bf) {
    Channel companion;
    A2AMessageBuffer message = Message(id, payload);
    companion.thread.Session().sendSequence = sequence - 1;
    EXPECT_EQ(companion.thread.PackageAndSend(message), 0);
    std::vector<std::uint8_t> sent = companion.writer.written.at(0);
    if (magic != 0xbf0770bf) {
        // Sealed again with the other magic.
        std::vector<std::uint8_t> clear = Opened(sent);
        std::memcpy(clear.data(), &magic, 4);
        std::vector<std::uint8_t> out(clear.size() + 16);
        unsigned long length = 0;
        EXPECT_EQ(companion.thread.EncryptPayload(clear.size(), clear.data(), &length, out.data(),
                                                  16, sent.data() + 4),
                  0);
        sent.resize(20);
        sent.insert(sent.end(), out.begin(), out.begin() + static_cast<long>(length));
    }
    return sent;
}

TEST(A2AThreadReceive, AcceptsTheNextSequenceNumberOnly) {
    Channel agent;
    agent.thread.Session().receivedSequence = 1;
    A2AMessageBuffer message;
    const std::vector<std::uint8_t> answer = Notice(0, "mode 1");
    const std::vector<std::uint8_t> second = FromCompanion(A2A::Passthrough, 2, answer);
    ASSERT_TRUE(agent.thread.ReceiveMessage(second.data(), second.size(), message));
    EXPECT_EQ(message.Id(), 11u);
    EXPECT_EQ(
        std::vector<std::uint8_t>(message.Payload(), message.Payload() + message.PayloadSize()),
        answer);
    const std::vector<std::uint8_t> skipped = FromCompanion(A2A::AsyncPassthrough, 4, answer);
    EXPECT_FALSE(agent.thread.ReceiveMessage(skipped.data(), skipped.size(), message));
    EXPECT_TRUE(agent.Logged("A2AThread: SeqNum mismatch. rx= 4, expected= 3."));

    Channel fresh;
    fresh.thread.Session().receivedSequence = 1;
    const std::vector<std::uint8_t> third = FromCompanion(A2A::AsyncPassthrough, 3, answer);
    EXPECT_FALSE(fresh.thread.ReceiveMessage(third.data(), third.size(), message));
    EXPECT_TRUE(fresh.Logged("A2AThread: SeqNum mismatch. rx= 3, expected= 2."));
}

TEST(A2AThreadReceive, RefusesWhatIsShortForeignOrLongerThanItHolds) {
    A2AMessageBuffer message;
    {
        Channel agent;
        const std::vector<std::uint8_t> bytes(35, 0);
        EXPECT_FALSE(agent.thread.ReceiveMessage(bytes.data(), bytes.size(), message));
    }
    {
        Channel agent;
        const std::vector<std::uint8_t> bytes =
            FromCompanion(A2A::AsyncPassthrough, 1, Notice(0, "x"), 0x12345678);
        EXPECT_FALSE(agent.thread.ReceiveMessage(bytes.data(), bytes.size(), message));
        EXPECT_TRUE(agent.Logged("A2AThread: tag mismatch on received msg from client"));
    }
    {
        Channel agent;
        std::vector<std::uint8_t> bytes = FromCompanion(A2A::AsyncPassthrough, 1, Notice(0, "x"));
        bytes.back() ^= 0x55;
        EXPECT_FALSE(agent.thread.ReceiveMessage(bytes.data(), bytes.size(), message));
        EXPECT_TRUE(agent.Logged("A2AThread: unable to decrypt msg received from client"));
    }
    for (std::uint32_t id : {A2A::Passthrough, A2A::AsyncPassthrough}) {
        Channel agent;
        std::vector<std::uint8_t> payload = Notice(0, "four");
        const std::uint32_t tooLong = 5;
        std::memcpy(payload.data() + 4, &tooLong, 4);
        const std::vector<std::uint8_t> bytes = FromCompanion(id, 1, payload);
        EXPECT_FALSE(agent.thread.ReceiveMessage(bytes.data(), bytes.size(), message)) << id;
        Channel headless;
        const std::vector<std::uint8_t> shortPayload = FromCompanion(id, 1, {1, 2, 3});
        EXPECT_FALSE(
            headless.thread.ReceiveMessage(shortPayload.data(), shortPayload.size(), message))
            << id;
    }
}

// The handshake request's payload.
struct RequestFields {
    std::uint16_t minimum = 1;
    std::uint16_t maximum = 3;
    std::uint16_t alternative = 0;
    std::uint16_t mask = 2;
    std::string capabilities = "x!Quarantine, Remediation";
    std::string product = "Test";
    std::string client = "12345";
    std::string signature = "sig";
    std::string chain = "-----BEGIN CERTIFICATE-----\n";
};

template <class T>
void Put(std::vector<std::uint8_t>& bytes, T value) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&value);
    bytes.insert(bytes.end(), p, p + sizeof value);
}

void PutCounted(std::vector<std::uint8_t>& bytes, const std::string& text) {
    Put(bytes, static_cast<std::int16_t>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
}

std::vector<std::uint8_t> Request(const RequestFields& f) {
    std::vector<std::uint8_t> bytes = {'a', '2', 'a', 'm'};
    Put(bytes, f.minimum);
    Put(bytes, f.maximum);
    Put(bytes, std::uint32_t{0xbeef});
    Put(bytes, std::uint32_t{0});
    Put(bytes, f.mask);
    Put(bytes, f.alternative);
    PutCounted(bytes, f.capabilities);
    PutCounted(bytes, f.product);
    PutCounted(bytes, f.client);
    PutCounted(bytes, f.signature);
    bytes.insert(bytes.end(), f.chain.begin(), f.chain.end());
    return bytes;
}

TEST(A2AThreadHandshake, InterfaceVersions) {
    struct Case {
        std::uint16_t minimum, maximum, alternative;
        bool ok;
        const char* maximumLine;
        const char* rangeLine;
    };
    const Case cases[] = {
        {1, 3, 0, true, "A2AThread: maximumVersion sent: 3",
         "A2AThread: final effective interface range: 2, 2"},
        {3, 3, 0, false, "A2AThread: maximumVersion sent: 3",
         "A2AThread: final effective interface range: 3, 2"},
        {0, 0, 0, false, "A2AThread: maximumVersion sent: UNKNOWN",
         "A2AThread: final effective interface range: 2, 1"},
        {1, 0, 2, true, "A2AThread: maximumVersion sent: 2",
         "A2AThread: final effective interface range: 2, 2"},
        {2, 1, 0, false, "A2AThread: maximumVersion sent: 1",
         "A2AThread: final effective interface range: 2, 1"},
    };
    for (const Case& c : cases) {
        RequestFields fields;
        fields.minimum = c.minimum;
        fields.maximum = c.maximum;
        fields.alternative = c.alternative;
        const std::vector<std::uint8_t> bytes = Request(fields);
        Channel channel;
        A2AHandshakeRequest request;
        EXPECT_EQ(channel.thread.ReadHandshakeRequest(bytes.data(), bytes.size(), request), c.ok)
            << c.rangeLine;
        EXPECT_TRUE(channel.Logged(c.maximumLine)) << c.maximumLine;
        EXPECT_TRUE(channel.Logged(c.rangeLine)) << c.rangeLine;
        EXPECT_EQ(channel.Logged("A2AThread: version check failure"), !c.ok);
        const tagZELA2A_SUPPORTED_INTERFACE_RANGE range = channel.thread.Session().range;
        EXPECT_EQ(range.minimum, c.ok ? 2u : 0u);
        EXPECT_EQ(range.maximum, c.ok ? 2u : 0u);
    }
}

TEST(A2AThreadHandshake, ReadsTheIdentityTheSignedPartAndTheChain) {
    const RequestFields fields;
    const std::vector<std::uint8_t> bytes = Request(fields);
    Channel channel;
    A2AHandshakeRequest request;
    ASSERT_TRUE(channel.thread.ReadHandshakeRequest(bytes.data(), bytes.size(), request));
    EXPECT_EQ(request.capabilities, fields.capabilities);
    EXPECT_EQ(request.productId, "Test");
    EXPECT_EQ(request.clientId, "12345");
    EXPECT_EQ(std::string(request.signature.begin(), request.signature.end()), "sig");
    EXPECT_EQ(request.chain, fields.chain);
    // Signed: everything before the signature's length field.
    const std::size_t signedSize = 22 + 2 + fields.capabilities.size() + 2 + 4 + 2 + 5 - 2;
    ASSERT_EQ(request.signedBytes.size(), signedSize);
    EXPECT_TRUE(std::equal(request.signedBytes.begin(), request.signedBytes.end(), bytes.begin()));
    EXPECT_EQ(channel.thread.Session().capabilityMask, 2u);
    EXPECT_EQ(channel.thread.Session().productId, "Test");
    for (const char* line :
         {"A2AThread: header magic matches", "A2AThread: nonce sent: 0xbeef",
          "A2AThread: capability mask sent: 0x2", "A2AThread: remote agent supports quarantine",
          "A2AThread: Capability String len = 25, value = [x!Quarantine, Remediation].",
          "A2AThread: client_product_len: 4, client_product: Test",
          "A2AThread: client_id_len: 5, client_id: 12345", "A2AThread: client_sig_len: 3"})
        EXPECT_TRUE(channel.Logged(line)) << line;
}

TEST(A2AThreadHandshake, EveryLengthMustLieInsideTheRequest) {
    const RequestFields fields;
    const std::vector<std::uint8_t> whole = Request(fields);
    const std::size_t chainStart = whole.size() - fields.chain.size();
    // Each cut before the chain fails; a cut inside the chain only shortens the chain.
    for (std::size_t size = 0; size < whole.size(); ++size) {
        const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(size));
        Channel channel;
        A2AHandshakeRequest request;
        EXPECT_EQ(channel.thread.ReadHandshakeRequest(cut.data(), cut.size(), request),
                  size >= chainStart)
            << size;
    }
    struct Case {
        std::size_t offset;
        const char* line;
    };
    const std::size_t product = 22 + fields.capabilities.size();
    const std::size_t client = product + 2 + fields.product.size();
    const std::size_t signature = client + 2 + fields.client.size();
    const Case negative[] = {{20, "A2AThread: invalid capability string"},
                             {product, "A2AThread: invalid product id"},
                             {client, "A2AThread: invalid client id"},
                             {signature, "A2AThread: invalid signature length"}};
    for (const Case& c : negative) {
        for (const std::int16_t length : {std::int16_t{-1}, std::int16_t{0x7fff}}) {
            std::vector<std::uint8_t> bytes = whole;
            std::memcpy(bytes.data() + c.offset, &length, sizeof length);
            Channel channel;
            A2AHandshakeRequest request;
            EXPECT_FALSE(channel.thread.ReadHandshakeRequest(bytes.data(), bytes.size(), request))
                << c.line;
            EXPECT_TRUE(channel.Logged(c.line)) << c.line;
        }
    }
    std::vector<std::uint8_t> other = whole;
    other[3] = 'x';
    Channel channel;
    A2AHandshakeRequest request;
    EXPECT_FALSE(channel.thread.ReadHandshakeRequest(other.data(), other.size(), request));
    EXPECT_TRUE(channel.Logged("A2AThread: handshake magic check failure"));
}

} // namespace
