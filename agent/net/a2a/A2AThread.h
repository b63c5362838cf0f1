// A2AThread: the agent's end of the A2A channel to the companion agent. This part holds the
// channel's protocol: the payload cipher (AES-256-CBC under the session key, a fresh IV per
// message, bytes passed unchanged while no session is active), the framing and encryption of an
// outgoing message, the checks of a received one (cipher, magic, sequence number, the payload's
// own length) and the reading of the companion's handshake request with its interface versions.
// Every length the companion sends is checked against the bytes it sent.
//
// Run (Start), it drives the endpoint on a thread of its own: it opens the endpoint, waits for a
// companion, reads and dispatches its messages, sends what the rest of the agent queues, waits
// with a time-out for the answers it awaits, and recovers from every failure by dropping the
// companion and listening again 2.5 seconds later. The endpoint of this system supports nothing:
// the thread then logs the failed open once and retries a connect every 2.5 seconds.
#pragma once

#include "agent/net/a2a/A2AMessage.h"
#include "platform/a2a/UnixA2AIpcServer.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct tagZELA2A_SUPPORTED_INTERFACE_RANGE {
    std::uint32_t minimum = 0;
    std::uint32_t maximum = 0;
};

// One session with the companion, from its handshake to the pipe's reset.
struct A2ASession {
    std::atomic<bool> newPipeOpenFailure{false};
    std::atomic<int> pipeOpenStatus{UnixPlatform::ResultNotAttempted};
    std::atomic<bool> active{false};
    std::atomic<bool> reported{false};
    // 32 random bytes drawn at the handshake; kept here only.
    std::vector<std::uint8_t> sessionKey;
    // The last sequence number sent, and the last one received (the handshake request's is 1).
    std::uint32_t sendSequence = 0;
    std::uint32_t receivedSequence = 0;
    tagZELA2A_SUPPORTED_INTERFACE_RANGE range;
    std::atomic<std::uint16_t> capabilityMask{0};
    // Lower case, from the capability string (under the response lock).
    std::vector<std::string> capabilityList;
    std::string capabilities;
    std::string productId;
    std::string clientId;
    std::atomic<bool> quarantineCapable{false};
    std::atomic<bool> capabilitiesParsed{false};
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

// The trust the handshake checks the companion against: the deployment's anchors and the agent's
// own key, which live above this layer and are installed by the agent (A2AServer::SetTrust).
class A2ATrust {
public:
    virtual ~A2ATrust() = default;
    // Checks the request (its chain, identity and signature) and appends the rest of the
    // response after its versions (session key, signature, chain) with `sessionKey` drawn; false
    // with the reason logged.
    virtual bool Answer(const A2AHandshakeRequest& request, A2AMessageBuffer& response,
                        std::vector<std::uint8_t>& sessionKey,
                        const std::function<void(const std::string&)>& log) = 0;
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
    static constexpr std::int32_t timeoutMarker = static_cast<std::int32_t>(0xdeadbeef);

    enum PipeState : int {
        PipeOpenFailed = -1,
        PipeDisconnected = 0,
        PipeConnecting = 1,
        PipeConnected = 2,
        PipeReading = 3,
    };

    using LogSink = std::function<void(const std::string&)>;
    // The protocol alone, writing to `writer` (no thread).
    explicit A2AThread(LogSink log, A2AChannelWriter* writer = nullptr);

    // What a running thread is made of.
    struct Setup {
        std::string name = "A2AMainThread";
        UnixPlatform::A2AIpcServer* endpoint = nullptr;
        UnixPlatform::A2AWaitEvents* events = nullptr;
        A2ATrust* trust = nullptr;
        // The pause before each listen: 2.5 seconds, ended early by the stop event; true when
        // the stop came.
        std::function<bool()> pause;
        std::uint32_t responseTimeoutSeconds = 180;
    };
    A2AThread(LogSink log, Setup setup);
    ~A2AThread();
    A2AThread(const A2AThread&) = delete;
    A2AThread& operator=(const A2AThread&) = delete;

    // Starts the thread; it ends when the stop event is signalled.
    void Start();
    // Signals the stop event and waits for the thread.
    void Stop();

    // Queues a message for sending (the buffer is moved).
    void Put(A2AMessageBuffer& message);
    bool IsNewPipeOpenFailed() { return session_.newPipeOpenFailure.exchange(false); }
    int GetPipeOpenError() const { return session_.pipeOpenStatus; }
    // True once for each activation of a session.
    bool IsNewSession();
    std::uint64_t GetSessionId() const { return sessionCounter_; }
    bool IsSessionActive() const { return session_.active; }
    tagZELA2A_SUPPORTED_INTERFACE_RANGE GetEffectiveInterfaceRange() const;
    bool IsQuarantineEnabled() const;
    bool IsSyncRemediationEnabled() const;
    bool FoundMatchedSession(const std::string& product);
    // The capability registry: whether `capability` (exact, lower case) is among the product's
    // (then `value` becomes empty), the products in key order, and a copy of the product's
    // capability list (false for an unknown product, `capabilities` untouched).
    bool ExistAgentInterfaceCap(const std::string& product, const std::string& capability,
                                std::string& value);
    std::vector<std::string> AgentInterfaceProducts();
    bool AgentInterfaceCapabilities(const std::string& product,
                                    std::vector<std::string>& capabilities);
    // The session is active and bit `bit` (below 32) of its capability mask is set.
    bool IsCapabilityEnabled(unsigned bit) const;

    // The collectors of an awaited answer: StatusNoResponse (-1024) while none is ready,
    // StatusOtherResponse (-1028) for another id, StatusTimedOut (-1026), StatusOk (0).
    int GetPassthroughResponse(int* result, std::string& text);
    // StatusOk with the cached quarantine state, or StatusNoCachedState (-1033).
    int GetQuarantineCachedResponse(int* result, std::uint32_t* mode);
    int GetQuarantineLastExitCode();

    // The body of the thread; public for the tests that run it on their own thread.
    void operator()();
    // One received message; 0, or -1 when it failed (the loop then resets the pipe).
    int ReadHandler(const std::uint8_t* data, std::size_t length);
    // Updates the quarantine cache from a "quarantine mode ..." text (under the response lock).
    void CacheAndLogQuarantineState(const std::string& text, std::int32_t result);
    // Reads the session's capability string into its list.
    void AddSessionCapabilities();
    PipeState State() const { return pipeState_; }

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

    // Frames, encrypts and writes one queued message (notices 1 and 2 of a known type, a
    // quarantine notice 5 whose entries fill its payload, passthroughs 11 and 12); 0, or -1.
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
    void ClearSessionData();
    bool Get(A2AMessageBuffer& message);
    void ProcessInputQueue();
    void FlushInputQueue();
    void ArmClientResponse(std::uint32_t id);
    void ResetPipe();
    // One status of an endpoint operation; true when the loop goes on to the wait.
    bool Dispatch(int status);
    // The wait and what it reports; false on a stop.
    bool WaitStep();
    void TimeOutAnswer();
    bool HandleHandshake(const A2AMessageBuffer& message);

    LogSink log_;
    A2AChannelWriter* writer_;
    Setup setup_;
    A2ASession session_;
    std::atomic<bool> answerAwaited_{false};
    std::atomic<std::uint64_t> sessionCounter_{1};
    std::atomic<PipeState> pipeState_{PipeDisconnected};
    std::atomic<std::uint32_t> rangeMinimum_{0};
    std::atomic<std::uint32_t> rangeMaximum_{0};

    std::mutex queueLock_;
    std::deque<A2AMessageBuffer> queue_;
    std::uint32_t queued_ = 0;
    std::atomic<bool> deferredInput_{false};

    // The response slot and the quarantine cache, with the capability list and the map.
    mutable std::mutex responseLock_;
    bool ready_ = false;
    std::uint32_t awaitedId_ = 0;
    std::int32_t passthroughResult_ = 0;
    std::string passthroughText_;
    bool quarantineCached_ = false;
    std::int32_t quarantineResult_ = 0;
    std::uint32_t quarantineMode_ = 0;
    std::map<std::string, A2ASession*> interfaces_;
    // Microseconds; negative while no answer is awaited.
    std::int64_t waitTimeout_ = -1;
    std::thread thread_;
};
