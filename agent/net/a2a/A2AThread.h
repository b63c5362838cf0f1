// A2AThread: the agent's end of the A2A channel to the companion agent. This part holds the
// channel's protocol: the payload cipher (AES-256-CBC under the session key, a fresh IV per
// message, bytes passed unchanged while no session is active), the framing and encryption of an
// outgoing message, the checks of a received one (cipher, magic, sequence number, the payload's
// own length) and the reading of the companion's handshake request with its interface versions.
// Every length the companion sends is checked against the bytes it sent.
#pragma once

#include "agent/net/a2a/A2AMessage.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct tagZELA2A_SUPPORTED_INTERFACE_RANGE {
    std::uint32_t minimum = 0;
    std::uint32_t maximum = 0;
};

// One session with the companion, from its handshake to the pipe's reset.
struct A2ASession {
    bool active = false;
    // 32 random bytes drawn at the handshake; kept here only.
    std::vector<std::uint8_t> sessionKey;
    // The last sequence number sent, and the last one received (the handshake request's is 1).
    std::uint32_t sendSequence = 0;
    std::uint32_t receivedSequence = 0;
    tagZELA2A_SUPPORTED_INTERFACE_RANGE range;
    std::uint16_t capabilityMask = 0;
    std::string capabilities;
    std::string productId;
    std::string clientId;
};

// The companion's handshake request as read: the strings, the signed part and the chain.
struct A2AHandshakeRequest {
    std::uint32_t nonce = 0;
    std::uint16_t capabilityMask = 0;
    std::string capabilities;
    std::string productId;
    std::string clientId;
    // The request from its first byte up to the signature length field.
    std::vector<std::uint8_t> signedBytes;
    std::vector<std::uint8_t> signature;
    // The PEM certificates after the signature, to the end of the message.
    std::string chain;
};

// The channel's writing end.
class A2AChannelWriter {
public:
    virtual ~A2AChannelWriter() = default;
    // Writes all of it; false when the channel failed.
    virtual bool Write(const std::uint8_t* data, std::size_t size) = 0;
};

class A2AThread {
public:
    // The interface version this agent implements.
    static constexpr std::uint32_t interfaceVersion = 2;

    using LogSink = std::function<void(const std::string&)>;
    explicit A2AThread(LogSink log, A2AChannelWriter* writer = nullptr);

    A2ASession& Session() { return session_; }
    void SetWriter(A2AChannelWriter* writer) { writer_ = writer; }
    // Set when a passthrough that expects an answer was sent.
    bool IsAnswerAwaited() const { return answerAwaited_; }
    void SetAnswerAwaited(bool value) { answerAwaited_ = value; }

    // 0, or -1 with the failure logged. `out` holds `length` + 16 bytes when encrypting and
    // `length` bytes when decrypting; `iv` receives a fresh IV of `ivLength` bytes (encryption)
    // or gives the message's (decryption).
    int EncryptPayload(unsigned long length, void* in, unsigned long* outLength, void* out,
                       unsigned long ivLength, unsigned char* iv);
    int DecryptPayload(unsigned long length, void* in, unsigned long* outLength, void* out,
                       unsigned char* iv);

    // Frames, encrypts and writes one queued message (notices 1 and 2 of a known type,
    // passthroughs 11 and 12); 0, or -1.
    int PackageAndSend(A2AMessageBuffer& message);

    // The checks of one received message: false when it is too short, does not decrypt, carries
    // another magic or an unexpected sequence number, or (a passthrough) announces more data
    // than it holds. `message` then holds the message in clear.
    bool ReceiveMessage(const std::uint8_t* data, std::size_t length, A2AMessageBuffer& message);

    // Reads the handshake request payload into `request` and the session's range, capability
    // mask and identity; false, with the reason logged, when a field is invalid, runs past the
    // end or the versions leave no common range.
    bool ReadHandshakeRequest(const std::uint8_t* payload, std::size_t length,
                              A2AHandshakeRequest& request);

private:
    void Log(const std::string& text) const;

    LogSink log_;
    A2AChannelWriter* writer_;
    A2ASession session_;
    bool answerAwaited_ = false;
};
