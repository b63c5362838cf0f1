// The A2A channel's protocol steps: the payload cipher, sending, the receive checks and the
// handshake request's reading.
#include "agent/net/a2a/A2AThread.h"

#include "agent/crypto/envelopes/symmetric/SymmetricCipher.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/formats/base64/VectorAppender.h"
#include "foundation/formats/hashing/SecureRandom.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <limits>

namespace {

// Runs the connection thread and carries out the channel's protocol. The loop in operator() moves
// pipeState_ from disconnected through connecting and connected to reading; Dispatch and WaitStep
// turn endpoint results into state changes. Incoming bytes go through ReceiveMessage to
// ReadHandler, where a handshake opens the session, while outgoing messages wait in queue_ until
// ProcessInputQueue seals and writes them. Other threads call Put and the getters: queueLock_
// guards the queue, responseLock_ the awaited answer, the quarantine cache and the product
// registry. A protocol error resets the pipe, and the next pass clears the session.
constexpr unsigned long lengthLimit = 2147483647UL;
// Magic, sequence number and message id: what the cipher covers of the header.
constexpr std::size_t sealedHeaderSize = A2A::headerSize - A2A::clearSize;

// Lower-case digits without prefix or leading zeros, so 255 gives "ff"; callers add the "0x".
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
    // The step's text is set before the call it describes, so the single catch below can report
    // which call threw.
    const char* step = encrypt
                           ? "A2AThread: failed to initialized cipher CTX for encrypting payload"
                           : "A2AThread: failed to initialized cipher CTX for decrypting payload";
    try {
        cipher(target, Crypto().EVP_aes_256_cbc(), key, iv,
               encrypt ? SymmetricCipher::Encrypt : SymmetricCipher::Decrypt);
        cipher.Start();
        step = encrypt ? "A2AThread: failed to encrypt payload text"
                       : "A2AThread: failed to decrypt payload text";
        // The narrowing loses nothing, because both callers refuse lengths above lengthLimit.
        cipher.Receive(ConstData(in, static_cast<std::uint32_t>(length)));
        step = encrypt ? "A2AThread: failed to finalize cipher CTX for encrypting payload"
                       : "A2AThread: failed to finalize cipher CTX for decrypting payload";
        cipher.ReceiveEnd();
    } catch (const DebuggableException&) {
        // The text is a string literal, so the pointer stays valid after the return.
        failure = step;
        return false;
    }
    return true;
}

// A reader over the handshake request that never reads past its end.
class RequestReader {
public:
    RequestReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    // at_ never passes size_, so the subtraction cannot wrap, whereas adding a huge count to at_
    // could.
    bool Has(std::size_t count) const { return size_ - at_ >= count; }
    template <class T>
    bool Read(T& value) {
        if (!Has(sizeof value)) return false;
        // Fields in the request may lie at any alignment, so they are copied out, in host byte
        // order.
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
        // The sign is tested before the cast, since a negative length would become a huge size. A
        // length of 5 with 3 bytes left also fails, and `text` then keeps its old value.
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

namespace {

// The endpoint as the send step writes to it.
class EndpointWriter final : public A2AChannelWriter {
public:
    // Keeps only a reference, so the endpoint must outlive the writer.
    explicit EndpointWriter(UnixPlatform::A2AIpcServer& endpoint) : endpoint_(endpoint) {}
    bool Write(const std::uint8_t* data, std::size_t size) override {
        return endpoint_.Write(data, size) == UnixPlatform::ResultSuccess;
    }

private:
    UnixPlatform::A2AIpcServer& endpoint_;
};

// These repeat the numbers of A2AServer::Status. The server passes them to its callers unchanged,
// so both lists must stay equal.
constexpr int StatusOk = 0;
constexpr int StatusNoResponse = -1024;
constexpr int StatusTimedOut = -1026;
constexpr int StatusOtherResponse = -1028;
constexpr int StatusNoCachedState = -1033;

// The cast to unsigned char matters: std::tolower is undefined for negative values other than EOF,
// which bytes above 127 can be where char is signed.
std::string Lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Only `text` is lowered, so `prefix` has to be given in lower case.
bool StartsWithIgnoringCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && Lower(text.substr(0, prefix.size())) == prefix;
}

// Text made up only of blanks gives an empty string, because both scans stop where they meet.
std::string Trimmed(const std::string& text) {
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    std::size_t begin = 0, end = text.size();
    while (begin < end && blank(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && blank(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

} // namespace

A2AThread::A2AThread(LogSink log, A2AChannelWriter* writer)
    : log_(std::move(log)), writer_(writer) {}

A2AThread::A2AThread(LogSink log, Setup setup)
    : log_(std::move(log)), writer_(nullptr), setup_(std::move(setup)) {
    // The default pause waits on the stop event, so a stop request also cuts short the delay
    // between connection attempts. The lambda keeps the events pointer, so that object must
    // outlive the thread.
    if (!setup_.pause && setup_.events != nullptr)
        setup_.pause = [events = setup_.events] { return events->WaitForStop(2500000); };
    ClearSessionData();
}

A2AThread::~A2AThread() {
    Stop();
}

// Without an endpoint or events this returns silently. The joinable test matters because assigning
// over a running std::thread ends the process.
void A2AThread::Start() {
    if (setup_.endpoint == nullptr || setup_.events == nullptr || thread_.joinable()) return;
    thread_ = std::thread([this] { (*this)(); });
}

// thread_ is joinable only after Start has found the events set, so the pointer needs no check
// here. The connection thread must not call this, as it would be joining itself.
void A2AThread::Stop() {
    if (!thread_.joinable()) return;
    setup_.events->SignalStop();
    thread_.join();
}

void A2AThread::operator()() {
    try {
        Log("A2AThread: (" + setup_.name + " thread (");
        session_.active = false;
        {
            const std::lock_guard<std::mutex> hold(queueLock_);
            queued_ = 0;
        }
        EndpointWriter writer(*setup_.endpoint);
        // The writer lives on this thread's stack, so writer_ is reset to null on both ways out of
        // the function.
        writer_ = &writer;
        const int opened = setup_.endpoint->Open();
        if (opened != UnixPlatform::ResultSuccess) {
            Log("A2AThread: Pipe open failed: " + std::to_string(opened) + ".");
            session_.pipeOpenStatus = opened;
            session_.newPipeOpenFailure = true;
            // In this state neither branch of the loop below runs, so the thread makes no
            // connection attempt and goes straight to waiting.
            pipeState_ = PipeOpenFailed;
        } else {
            Log("A2AThread: Pipe open succeeded.");
        }
        // HandleHandshake adds one before a session counts, so the first session gets number 2.
        sessionCounter_ = 1;
        {
            const std::lock_guard<std::mutex> hold(responseLock_);
            interfaces_.clear();
        }
        if (pipeState_ != PipeOpenFailed) pipeState_ = PipeDisconnected;
        for (;;) {
            bool wait = true;
            if (pipeState_ == PipeDisconnected) {
                // The pause comes before every attempt, the first included, which keeps a failing
                // connection from spinning. True means that the thread should stop.
                if (setup_.pause()) break;
                // The old session goes before a new peer can connect, so its key, sequence numbers
                // and queued messages are not carried over.
                ClearSessionData();
                pipeState_ = PipeConnecting;
                setup_.endpoint->ResetConnection();
                wait = Dispatch(setup_.endpoint->Connect());
            } else if (pipeState_ == PipeConnected) {
                Log("A2AThread: Pipe Connected state.");
                // Set before the read starts, because Dispatch uses this state to tell a read that
                // could not start from a failed connect.
                pipeState_ = PipeReading;
                const int status = setup_.endpoint->StartRead();
                // Only an awaited answer limits the wait; otherwise the thread sleeps until
                // something happens.
                if (!answerAwaited_) waitTimeout_ = -1;
                wait = Dispatch(status);
            }
            // When Dispatch has already changed the state, `wait` is false and the loop acts on it
            // at once instead of blocking for an event.
            if (wait && !WaitStep()) break;
        }
        session_.active = false;
        setup_.endpoint->ResetConnection();
        setup_.endpoint->Close();
        writer_ = nullptr;
        Log("A2AThread: Pipe Thread stopping.");
    } catch (const std::exception& error) {
        session_.active = false;
        writer_ = nullptr;
        Log("A2AThread: Thread " + setup_.name + " Error: " + error.what() + ".");
    }
}

// Drops only the connection. The session's data stays until the loop's next pass clears it, after
// the pause.
void A2AThread::ResetPipe() {
    setup_.endpoint->ResetConnection();
    pipeState_ = PipeDisconnected;
}

// Translates the result of starting a connect or a read. True lets the loop wait for an event;
// false sends it round again, since pipeState_ already names the next step.
bool A2AThread::Dispatch(int status) {
    switch (status) {
    case UnixPlatform::ResultSuccess:
    case UnixPlatform::ResultIoCompleted:
    case UnixPlatform::ResultIoPending:
    case UnixPlatform::ResultNoData:
        return true;
    case UnixPlatform::ResultConnected:
        Log("A2AThread: Pipe Connected synchronously");
        pipeState_ = PipeConnected;
        return false;
    case UnixPlatform::ResultPipeBroken:
        Log("A2AThread: Pipe broken. disconnected.");
        ResetPipe();
        return false;
    case UnixPlatform::ResultInvalidMessage:
        Log("A2AThread: Invalid message on pipe.");
        ResetPipe();
        return false;
    case UnixPlatform::ResultDataOverflow:
        Log("A2AThread: Data overflow. disconnected.");
        ResetPipe();
        return false;
    default:
        // A read that could not start waits for what comes; a connect that could not start is
        // tried again after the pause.
        if (pipeState_ == PipeReading) {
            pipeState_ = PipeConnected;
            return true;
        }
        pipeState_ = PipeDisconnected;
        return false;
    }
}

// Handles one event. False is returned only for the stop signal; errors reset the pipe and let the
// loop go on.
bool A2AThread::WaitStep() {
    const int status = setup_.endpoint->WaitForDataOrEvent(*setup_.events, waitTimeout_);
    switch (status) {
    case UnixPlatform::ResultInputQueued:
        // While an answer is outstanding the queue is left alone and only marked as held;
        // collecting the answer clears the mark and signals the input again.
        if (answerAwaited_) {
            deferredInput_ = true;
        } else {
            ProcessInputQueue();
            deferredInput_ = false;
        }
        return true;
    case UnixPlatform::ResultIoCompleted:
        // The same completion result serves connects and reads, so the state decides which of them
        // has finished.
        if (pipeState_ == PipeConnecting) {
            {
                const std::lock_guard<std::mutex> hold(responseLock_);
                // An answer left over from the previous connection can no longer be collected.
                ready_ = false;
            }
            Log("A2AThread: Pipe Connected");
            pipeState_ = PipeConnected;
        } else if (pipeState_ == PipeReading) {
            std::vector<std::uint8_t> bytes;
            const int got = setup_.endpoint->GetData(bytes);
            if (got == UnixPlatform::ResultSuccess) {
                Log("A2AThread: Received " + std::to_string(bytes.size()) + " bytes on Read.");
                // ReadHandler has already set PipeConnected, so after a good message the loop
                // starts the next read; a non-zero result drops the connection instead.
                if (ReadHandler(bytes.data(), bytes.size()) != 0) ResetPipe();
            } else {
                Log("A2AThread: Reading Error = " + std::to_string(got) + ".");
                ResetPipe();
            }
        } else {
            Log("A2AThread: Pipe event default. pipeState = " + std::to_string(pipeState_.load()));
        }
        return true;
    case UnixPlatform::ResultConnected:
        Log("A2AThread: Pipe Connected asynchronously");
        pipeState_ = PipeConnected;
        return true;
    case UnixPlatform::ResultTimedOut:
        if (answerAwaited_) TimeOutAnswer();
        return true;
    case UnixPlatform::ResultNoData:
        return true;
    case UnixPlatform::ResultStopSignalled:
        return false;
    default:
        Log("A2AThread: Pipe error " + std::to_string(status) + ", resetting connection.");
        ResetPipe();
        return true;
    }
}

// A time-out is delivered as an answer: ready_ is set with a marker as the result, so
// GetPassthroughResponse reports StatusTimedOut and not StatusNoResponse. The pipe is dropped as
// well, since answers are matched by message id alone and a late one could be taken for the reply
// to a later request.
void A2AThread::TimeOutAnswer() {
    {
        const std::lock_guard<std::mutex> hold(responseLock_);
        waitTimeout_ = -1;
        passthroughResult_ = timeoutMarker;
        answerAwaited_ = false;
        ready_ = true;
    }
    Log("A2AThread: Timer Expiry waiting for Response.");
    ResetPipe();
    Log("A2AThread: Pipe disconnected due to Action Command Response timeout.");
}

void A2AThread::ClearSessionData() {
    {
        const std::lock_guard<std::mutex> hold(responseLock_);
        // The product id is the registry key, so the entry has to go before productId is cleared
        // further down. The entry points to session_ itself, which is why the capability list is
        // changed under the same lock.
        interfaces_.erase(session_.productId);
        session_.capabilityList.clear();
    }
    session_.pipeOpenStatus = UnixPlatform::ResultNotAttempted;
    session_.newPipeOpenFailure = false;
    session_.active = false;
    session_.reported = false;
    // Both counters restart at zero, so the first message of a connection carries number 1 in each
    // direction.
    session_.sendSequence = 0;
    session_.receivedSequence = 0;
    session_.capabilityMask = 0;
    deferredInput_ = false;
    answerAwaited_ = false;
    // Messages still queued were meant for the old session and are dropped, not sent to the next
    // peer.
    FlushInputQueue();
    session_.productId.clear();
    session_.clientId.clear();
    // Overwritten first, because clear() alone would leave the key bytes in the vector's memory.
    std::fill(session_.sessionKey.begin(), session_.sessionKey.end(), 0);
    session_.sessionKey.clear();
    session_.quarantineCapable = false;
    session_.capabilitiesParsed = false;
    session_.range = {};
    rangeMinimum_ = 0;
    rangeMaximum_ = 0;
}

// Takes the content out of `message`, so the caller's buffer must not be used as a message
// afterwards.
void A2AThread::Put(A2AMessageBuffer& message) {
    {
        const std::lock_guard<std::mutex> hold(queueLock_);
        ++queued_;
        queue_.push_back(std::move(message));
    }
    // Signalled after the lock is released, so the woken thread does not run straight into it.
    if (setup_.events != nullptr) setup_.events->SignalInput();
}

// False means either an empty queue or one held back for an awaited answer; a held message stays
// in place.
bool A2AThread::Get(A2AMessageBuffer& message) {
    const std::lock_guard<std::mutex> hold(queueLock_);
    if (queue_.empty() || deferredInput_) return false;
    message = std::move(queue_.front());
    queue_.pop_front();
    return true;
}

void A2AThread::FlushInputQueue() {
    const std::lock_guard<std::mutex> hold(queueLock_);
    queue_.clear();
}

void A2AThread::ProcessInputQueue() {
    A2AMessageBuffer message;
    while (Get(message)) {
        Log("A2AThread: Reading Item from Queue. MsgId=" + std::to_string(message.Id()) +
            ", Len= " + std::to_string(message.Word(0)));
        // Without a session the message is taken off the queue and discarded, since there is no
        // key to seal it with.
        if (!session_.active) continue;
        if (PackageAndSend(message) != 0) {
            ResetPipe();
            Log("A2AThread: Pipe disonnected due to Write error.");
        }
        // Once a passthrough awaits its answer, what is queued behind it waits too, also what
        // was queued in the same burst: the answer is collected first.
        if (answerAwaited_) deferredInput_ = true;
    }
}

// Resets the answer fields as one step under the lock. PackageAndSend calls this before it writes,
// so even an immediate reply finds the request armed.
void A2AThread::ArmClientResponse(std::uint32_t id) {
    const std::lock_guard<std::mutex> hold(responseLock_);
    ready_ = false;
    passthroughResult_ = 0;
    passthroughText_.clear();
    answerAwaited_ = true;
    // Seconds become microseconds. The cast comes first because the product can exceed 32 bits:
    // 5000 seconds is 5000000000.
    waitTimeout_ = static_cast<std::int64_t>(setup_.responseTimeoutSeconds) * 1000000;
    awaitedId_ = id;
}

bool A2AThread::IsNewSession() {
    if (!session_.active) {
        // Clearing the mark while no session is active lets the next one be reported again.
        session_.reported = false;
        return false;
    }
    // The exchange reads and sets the mark in one step, so only one caller is told about a
    // session.
    return !session_.reported.exchange(true);
}

tagZELA2A_SUPPORTED_INTERFACE_RANGE A2AThread::GetEffectiveInterfaceRange() const {
    return {rangeMinimum_.load(), rangeMaximum_.load()};
}

// Two sources decide. Below interfaceVersion it is the mask bit of value 2 from the handshake;
// otherwise it is the word "quarantine" in the capability string, found by AddSessionCapabilities.
bool A2AThread::IsQuarantineEnabled() const {
    if (rangeMaximum_ < interfaceVersion)
        return session_.active && (session_.capabilityMask & 2) != 0;
    return session_.active && session_.quarantineCapable;
}

bool A2AThread::IsSyncRemediationEnabled() const {
    if (rangeMaximum_ < interfaceVersion)
        return session_.active && (session_.capabilityMask & 4) != 0;
    // Here it is enough that a non-empty capability string was processed; no particular word is
    // looked for.
    return session_.active && session_.capabilitiesParsed;
}

// The comparison is exact, so the product id must match in case what the peer sent.
bool A2AThread::FoundMatchedSession(const std::string& product) {
    const std::lock_guard<std::mutex> hold(responseLock_);
    return interfaces_.count(product) != 0;
}

bool A2AThread::ExistAgentInterfaceCap(const std::string& product, const std::string& capability,
                                       std::string& value) {
    const std::lock_guard<std::mutex> hold(responseLock_);
    const auto entry = interfaces_.find(product);
    if (entry == interfaces_.end()) return false;
    const std::vector<std::string>& list = entry->second->capabilityList;
    // Stored names are trimmed and in lower case while the question is compared as given:
    // "quarantine" finds a sent " Quarantine", but asking for "Quarantine" finds nothing.
    if (std::find(list.begin(), list.end(), capability) == list.end()) return false;
    // The registry holds names without values, so a hit gives an empty string; on a miss `value`
    // is left alone.
    value.clear();
    return true;
}

// Returns a copy, so the caller can walk the names without holding the lock.
std::vector<std::string> A2AThread::AgentInterfaceProducts() {
    const std::lock_guard<std::mutex> hold(responseLock_);
    std::vector<std::string> products;
    for (const auto& entry : interfaces_)
        products.push_back(entry.first);
    return products;
}

bool A2AThread::AgentInterfaceCapabilities(const std::string& product,
                                           std::vector<std::string>& capabilities) {
    const std::lock_guard<std::mutex> hold(responseLock_);
    const auto entry = interfaces_.find(product);
    if (entry == interfaces_.end()) return false;
    // Copied under the lock, because the entry refers to the live session, whose list
    // ClearSessionData empties.
    capabilities = entry->second->capabilityList;
    return true;
}

bool A2AThread::IsCapabilityEnabled(unsigned bit) const {
    // The range test comes first because shifting a 32-bit value by 32 or more is undefined. A
    // mask of 6 answers true for bits 1 and 2 and false for bit 0.
    return bit < 32 && session_.active && ((session_.capabilityMask >> bit) & 1u) != 0;
}

// An answer can be collected once: ready_ is cleared here, so asking again gives StatusNoResponse
// until the next answer. After a time-out neither output is written.
int A2AThread::GetPassthroughResponse(int* result, std::string& text) {
    const std::lock_guard<std::mutex> hold(responseLock_);
    if (!ready_) return StatusNoResponse;
    if (awaitedId_ != A2A::Passthrough) return StatusOtherResponse;
    // Nothing is awaited any more before the held input is woken, so that the thread sends it.
    ready_ = false;
    answerAwaited_ = false;
    if (deferredInput_.exchange(false) && setup_.events != nullptr) setup_.events->SignalInput();
    if (passthroughResult_ == timeoutMarker) return StatusTimedOut;
    if (result != nullptr) *result = passthroughResult_;
    text = passthroughText_;
    return StatusOk;
}

// The cached state is not tied to a session: ClearSessionData leaves it, so a value learned
// earlier is still returned after a reconnect.
int A2AThread::GetQuarantineCachedResponse(int* result, std::uint32_t* mode) {
    const std::lock_guard<std::mutex> hold(responseLock_);
    if (!quarantineCached_) return StatusNoCachedState;
    if (result != nullptr) *result = quarantineResult_;
    if (mode != nullptr) *mode = quarantineMode_;
    return StatusOk;
}

int A2AThread::GetQuarantineLastExitCode() {
    const std::lock_guard<std::mutex> hold(responseLock_);
    return quarantineCached_ ? quarantineResult_ : StatusNoCachedState;
}

// Must be called with responseLock_ held, as both callers do, because it writes the cache without
// locking.
void A2AThread::CacheAndLogQuarantineState(const std::string& text, std::int32_t result) {
    const std::string lower = Lower(text);
    const bool off = lower.find("off") != std::string::npos;
    const bool own = lower.find("tarnel") != std::string::npos;
    const bool all = lower.find("all") != std::string::npos;
    // Exactly one of the three words must occur. "quarantine mode all" gives 1 and is stored as
    // mode 2; a text with both "off" and "all" gives 2, is only logged, and leaves the cache as it
    // was.
    if (off + own + all != 1) {
        Log("A2AThread: Quarantine mode can't be parsed: '" + text + "'");
        return;
    }
    quarantineMode_ = all ? 2 : own ? 1 : 0;
    quarantineCached_ = true;
    quarantineResult_ = result;
    Log("A2AThread: Quarantine result = " + std::to_string(result) +
        ", Quarantine mode = " + std::to_string(quarantineMode_) + ".");
}

// Registers the product even when it sent no capabilities; in that case the function returns
// before capabilitiesParsed is set. It takes responseLock_ itself, so the caller must not hold it.
void A2AThread::AddSessionCapabilities() {
    const std::lock_guard<std::mutex> hold(responseLock_);
    interfaces_.emplace(session_.productId, &session_);
    if (session_.capabilities.empty()) return;
    // The names stand between the first and the second '!', separated by commas. "x!Quarantine,
    // foo!y" leaves "Quarantine, foo" and yields "quarantine" and "foo". Without a '!' the list
    // stays empty.
    const std::size_t bang = session_.capabilities.find('!');
    if (bang != std::string::npos) {
        std::string rest = session_.capabilities.substr(bang + 1);
        const std::size_t next = rest.find('!');
        if (next != std::string::npos) rest.resize(next);
        std::size_t start = 0;
        for (;;) {
            const std::size_t comma = rest.find(',', start);
            // For the last name comma is npos, so the count is still huge and substr simply runs
            // to the end of the text.
            session_.capabilityList.push_back(Lower(Trimmed(rest.substr(start, comma - start))));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }
    const auto& list = session_.capabilityList;
    if (std::find(list.begin(), list.end(), "quarantine") != list.end())
        session_.quarantineCapable = true;
    session_.capabilitiesParsed = true;
}

// Non-zero makes WaitStep drop the connection. That is kept for messages that fail the checks and
// for failed handshakes; an unexpected or unknown message is ignored and the connection stays.
int A2AThread::ReadHandler(const std::uint8_t* data, std::size_t length) {
    // Set first, so that the loop starts another read once this message is dealt with.
    pipeState_ = PipeConnected;
    A2AMessageBuffer message;
    if (!ReceiveMessage(data, length, message)) return -1;
    switch (message.Id()) {
    case A2A::Passthrough: {
        Log("A2AThread: passthrough rsp");
        std::int32_t code = 0;
        {
            const std::lock_guard<std::mutex> hold(responseLock_);
            // A reply nobody waits for is ignored, so it cannot overwrite an answer already stored
            // for an earlier request.
            if (awaitedId_ != A2A::Passthrough || !answerAwaited_) return 0;
            std::memcpy(&code, message.Payload(), sizeof code);
            passthroughResult_ = code;
            // The payload is a 32-bit result, a 32-bit text length and the text from offset 8.
            // ReceiveMessage has already checked that the length fits the payload.
            passthroughText_.assign(reinterpret_cast<const char*>(message.Payload()) + 8,
                                    message.Word(A2A::headerSize + 4));
            ready_ = true;
            // A mode reported in an ordinary answer refreshes the same cache as the asynchronous
            // messages do.
            if (StartsWithIgnoringCase(passthroughText_, "quarantine mode "))
                CacheAndLogQuarantineState(passthroughText_, code);
        }
        Log("A2AThread: passthrough rsp result = " + std::to_string(code) + ".");
        return 0;
    }
    case A2A::HandshakeRequest:
        Log("A2AThread: Handshake Req.");
        return HandleHandshake(message) ? 0 : -1;
    // Answers to the question GetQuarantineState queues are read here: nothing waits for them, and
    // they only update the cache.
    case A2A::AsyncPassthrough: {
        Log("A2AThread: Async message received");
        if (!session_.active) return 0;
        const std::lock_guard<std::mutex> hold(responseLock_);
        std::int32_t code = 0;
        std::memcpy(&code, message.Payload(), sizeof code);
        const std::string text(reinterpret_cast<const char*>(message.Payload()) + 8,
                               message.Word(A2A::headerSize + 4));
        if (StartsWithIgnoringCase(text, "quarantine mode "))
            CacheAndLogQuarantineState(text, code);
        else
            Log("A2AThread: Async communication is unrecognizable: '" + text + "'");
        return 0;
    }
    default:
        Log("A2AThread: Unknown message = " + std::to_string(message.Id()) + ".");
        return 0;
    }
}

// Reads the request, lets the trust object answer it, writes the reply and only then opens the
// session. False leaves the session inactive, and the caller drops the connection.
bool A2AThread::HandleHandshake(const A2AMessageBuffer& message) {
    A2AMessageBuffer response(2048);
    response.SetMagic(A2A::headerMagic);
    response.SetSequence(++session_.sendSequence);
    response.SetId(A2A::HandshakeResponse);
    A2AHandshakeRequest request;
    std::vector<std::uint8_t> key;
    const bool read = ReadHandshakeRequest(message.Payload(), message.PayloadSize(), request);
    if (read) {
        // The negotiated versions go in front of whatever the trust object appends, so they must
        // be added before Answer is called.
        response.AppendValue(static_cast<std::uint16_t>(session_.range.minimum));
        response.AppendValue(static_cast<std::uint16_t>(session_.range.maximum));
    }
    if (read && setup_.trust == nullptr) Log("A2AThread: no cert store");
    // The tests run in this order so that the trust object is asked only about a request that was
    // read completely.
    if (!read || setup_.trust == nullptr || !setup_.trust->Answer(request, response, key, log_)) {
        Log("A2AThread: Handshake failed.");
        return false;
    }
    // The length word can be set only now, when everything has been appended.
    response.SetWord(0, static_cast<std::uint32_t>(response.Size()));
    Log("A2AThread: Writing " + std::to_string(response.Size()) + " bytes to pipe");
    // Written straight to the endpoint and therefore unencrypted: the peer needs this reply before
    // sealed messages can begin.
    const int written = setup_.endpoint->Write(response.Data(), response.Size());
    if (written != UnixPlatform::ResultSuccess) {
        Log("A2AThread: Failed to write handshake response: " + std::to_string(written));
        return false;
    }
    Log("A2AThread: Wrote " + std::to_string(response.Size()) + " bytes to pipe");
    session_.sessionKey = std::move(key);
    std::uint64_t next = sessionCounter_ + 1;
    // Zero is skipped on wrap-around, because the server uses it for "no session seen".
    if (next == 0) next = 1;
    sessionCounter_ = next;
    // The capabilities are in place before the session shows as active, so that no reader sees
    // an active session without them.
    AddSessionCapabilities();
    session_.active = true;
    return true;
}

void A2AThread::Log(const std::string& text) const {
    if (log_) log_(text);
}

// `out` needs room for the input plus one cipher block of padding, and `iv` for ivLength bytes.
// Zero means success, and the IV used is handed back through `iv` so that it can travel with the
// message.
int A2AThread::EncryptPayload(unsigned long length, void* in, unsigned long* outLength, void* out,
                              unsigned long ivLength, unsigned char* iv) {
    if (length == 0 || length > lengthLimit || in == nullptr || outLength == nullptr ||
        out == nullptr || ivLength == 0 || ivLength > lengthLimit || iv == nullptr) {
        Log("A2AThread: failed to encrypt due to invalid data");
        return -1;
    }
    // Before the handshake is complete there is no key, so the bytes pass through unchanged and
    // `iv` is not written.
    if (!session_.active) {
        std::memcpy(out, in, length);
        *outLength = length;
        return 0;
    }
    std::vector<unsigned char> fresh;
    try {
        // Each message gets new random bytes, since CBC with a repeated IV would show when two
        // messages begin alike.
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
    // Padding brings the result to the next multiple of 16 and adds a whole block when the input
    // already is one: 20 bytes become 32, and 32 become 48.
    std::memcpy(out, sealed.data(), sealed.size());
    *outLength = sealed.size();
    return 0;
}

// The reverse of EncryptPayload, with the same pass-through while no session is active. `out`
// needs room for `length` bytes, and `iv` must point to ivSize bytes.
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

// Checks, numbers, seals and writes one message. Any non-zero return makes ProcessInputQueue drop
// the connection, so a malformed notice costs the session and is better refused before it is
// queued.
int A2AThread::PackageAndSend(A2AMessageBuffer& message) {
    if (message.Size() < A2A::headerSize) return -1;
    const std::size_t payloadLength = message.PayloadSize();
    message.SetMagic(A2A::headerMagic);
    // The number is used up even if a check below refuses the message; the reset that follows
    // starts the count anew.
    message.SetSequence(++session_.sendSequence);
    switch (message.Id()) {
    case A2A::ChangeNotice:
    case A2A::SeedNotice: {
        std::int32_t type = 0;
        // The type is read from the payload, so a shorter one is refused first.
        if (payloadLength < sizeof type) return -1;
        std::memcpy(&type, message.Payload(), sizeof type);
        if (type < A2A::ComputerNameChange || type > A2A::EdrAgentReset) return -1;
        break;
    }
    case A2A::QuarantineNotice: {
        // The mode, the entry count, then exactly that many entries.
        std::uint32_t count = 0;
        if (payloadLength < A2A::quarantineHeadSize) return -1;
        std::memcpy(&count, message.Payload() + 4, sizeof count);
        // Capping the count first keeps the multiplication small, so a huge count cannot wrap
        // round to a matching length.
        if (count > A2A::quarantineEntryLimit ||
            payloadLength != A2A::quarantineHeadSize + count * A2A::quarantineEntrySize)
            return -1;
        break;
    }
    case A2A::Passthrough:
        // Armed before the write, so that the reply cannot arrive while nothing is awaited.
        ArmClientResponse(A2A::Passthrough);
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
    // Only the length word and the IV stay readable. Encryption starts at clearSize, so magic,
    // sequence number and id are sealed together with the payload; the IV goes to offset 4, right
    // behind the length.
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
    // Padding makes the sealed message longer than the queued one, so the length word copied
    // earlier is replaced by the number of bytes really written.
    std::memcpy(output.data(), &length, sizeof length);
    if (writer_ == nullptr || !writer_->Write(output.data(), length)) return -1;
    Log("A2AThread: PackageAndSend msgTyp= " + std::to_string(message.Id()) +
        ", sent= " + std::to_string(length) + ", Actual= " + std::to_string(length) + ".");
    return 0;
}

// Undoes PackageAndSend and checks the result before anyone looks at the content. On false the
// caller drops the connection, and `message` may hold partly processed bytes.
bool A2AThread::ReceiveMessage(const std::uint8_t* data, std::size_t length,
                               A2AMessageBuffer& message) {
    if (data == nullptr || length < A2A::headerSize + 4) return false;
    std::vector<std::uint8_t>& bytes = message.Bytes();
    // Decrypted text is never longer than its input, so a buffer of the received size is large
    // enough.
    bytes.assign(length, 0);
    std::memcpy(bytes.data(), data, A2A::headerSize + 4);
    unsigned long clearLength = 0;
    std::uint8_t iv[A2A::ivSize];
    std::memcpy(iv, data + 4, sizeof iv);
    // Besides a cipher failure, a text too short for magic, sequence number and id is refused,
    // because the checks below read them.
    if (DecryptPayload(length - A2A::clearSize, const_cast<std::uint8_t*>(data + A2A::clearSize),
                       &clearLength, bytes.data() + A2A::clearSize, iv) != 0 ||
        clearLength < sealedHeaderSize) {
        Log("A2AThread: unable to decrypt msg received from client");
        return false;
    }
    // Cuts off the space the padding took, so that PayloadSize reflects the real payload.
    bytes.resize(A2A::clearSize + clearLength);
    if (message.Magic() != A2A::headerMagic) {
        Log("A2AThread: tag mismatch on received msg from client");
        return false;
    }
    const std::uint32_t expected = session_.receivedSequence + 1;
    // Only the direct successor is accepted: after number 4 it must be 5, so a repeated, skipped
    // or reordered message ends the connection.
    if (message.Sequence() != expected) {
        Log("A2AThread: SeqNum mismatch. rx= " + std::to_string(message.Sequence()) +
            ", expected= " + std::to_string(expected) + ".");
        return false;
    }
    session_.receivedSequence = message.Sequence();
    if (message.Id() == A2A::Passthrough || message.Id() == A2A::AsyncPassthrough) {
        if (message.PayloadSize() < A2A::payloadHeadSize) return false;
        // The sender's text length is compared with what really arrived. The size test before it
        // keeps the subtraction from wrapping: a payload of 20 bytes allows a text of at most 12.
        const std::uint32_t dataLength = message.Word(A2A::headerSize + 4);
        if (dataLength > message.PayloadSize() - A2A::payloadHeadSize) return false;
    }
    return true;
}

// Parses the request in wire order and fills both `request` and session_ on the way. A false
// return can leave some session fields set, but the session is not active then, and the next pass
// clears them.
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
    // Reset before parsing, so a request that fails early leaves no earlier range behind.
    rangeMinimum_ = 0;
    rangeMaximum_ = 0;
    // The fixed part: magic, versions, nonce, reserved word, mask and the alternative maximum.
    if (!reader.Skip(4) || !reader.Read(minimum) || !reader.Read(maximum) || !reader.Read(nonce) ||
        !reader.Skip(4) || !reader.Read(mask) || !reader.Read(alternative)) {
        Log("A2AThread: invalid capability string");
        return false;
    }
    // A maximum of 0 means not given: with 0 and an alternative of 3 the result is 3, and with
    // both 0 it is 1.
    const std::uint32_t sentMaximum = maximum != 0 ? maximum : alternative != 0 ? alternative : 1;
    const std::uint32_t effectiveMinimum = std::max<std::uint32_t>(minimum, interfaceVersion);
    const std::uint32_t effectiveMaximum = std::min<std::uint32_t>(sentMaximum, interfaceVersion);
    Log("A2AThread: minimumVersion sent: " + std::to_string(minimum));
    Log(maximum == 0 && alternative == 0
            ? std::string("A2AThread: maximumVersion sent: UNKNOWN")
            : "A2AThread: maximumVersion sent: " + std::to_string(sentMaximum));
    Log("A2AThread: final effective interface range: " + std::to_string(effectiveMinimum) + ", " +
        std::to_string(effectiveMaximum));
    // The minimum was raised to at least interfaceVersion and the maximum lowered to at most that,
    // so the test passes only when the peer's range contains it, and both ends then equal it.
    if (effectiveMaximum < effectiveMinimum) {
        Log("A2AThread: version check failure");
        return false;
    }
    session_.range = {effectiveMinimum, effectiveMaximum};
    rangeMinimum_ = effectiveMinimum;
    rangeMaximum_ = effectiveMaximum;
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
    // Kept for AddSessionCapabilities, which splits it after the trust object has accepted the
    // request.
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
    // Marks the end of the client id. The bytes handed over as signed run from the magic up to
    // here and leave out the signature's own length and content.
    const std::size_t signedEnd = reader.Offset();
    std::string signature;
    if (!reader.ReadCounted(signature, count)) {
        Log("A2AThread: invalid signature length");
        return false;
    }
    Log("A2AThread: client_sig_len: " + std::to_string(count));
    request.signedBytes.assign(payload, payload + signedEnd);
    request.signature.assign(signature.begin(), signature.end());
    // The chain has no length field: it is whatever follows the signature, and may be empty.
    request.chain.assign(reinterpret_cast<const char*>(payload) + reader.Offset(),
                         length - reader.Offset());
    return true;
}
