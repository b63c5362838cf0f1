// The companion agent's server: the session check, the messages built for the connection thread
// and the answers read from it.
#include "agent/net/a2a/A2AServer.h"

#include <cstring>
#include <new>
#include <utility>

namespace {

// Turns the caller's requests into messages for the connection thread and reads that thread's
// answers back. A sending call checks the session and its arguments, then hands a payload to
// Queue, which wraps it for the thread; nothing is written to the channel here. Start has to come
// first, because IsSessionValid is false without a thread, and IsNewSession must then have noted
// the session. The registry lookups need only the thread. Notices share one payload form: a 32-bit
// type, a 32-bit byte count and the bytes.
std::vector<std::uint8_t> NotifyPayload(std::uint32_t type, std::string_view data) {
    const auto code = static_cast<std::int32_t>(type);
    const auto length = static_cast<std::uint32_t>(data.size());
    std::uint8_t head[A2A::payloadHeadSize];
    static_assert(sizeof head == sizeof code + sizeof length);
    std::memcpy(head, &code, sizeof code);
    std::memcpy(head + sizeof code, &length, sizeof length);
    // Sized once and filled by copies: GCC 12 at -O2 warns falsely about inserting into a vector.
    std::vector<std::uint8_t> payload(sizeof head + data.size());
    std::memcpy(payload.data(), head, sizeof head);
    // An empty view may hold a null pointer, as in the reset notice's `{}`, and memcpy must not be
    // given one even for zero bytes.
    if (!data.empty()) std::memcpy(payload.data() + sizeof head, data.data(), data.size());
    return payload;
}

} // namespace

A2AServer::A2AServer(A2AThread::LogSink givenLog, A2AThread::Setup givenSetup)
    : log(std::move(givenLog)), setup(std::move(givenSetup)) {}

// The thread uses the endpoint and events owned here, so it is joined before any member is
// destroyed.
A2AServer::~A2AServer() {
    RequestStop();
}

bool A2AServer::Start() {
    if (agentLog) agentLog("A2AServer::Start().");
    // A second call logs its line again but keeps the existing thread, also one that RequestStop
    // has already ended.
    if (thread) return true;
    if (setup.endpoint == nullptr) {
        ownEndpoint = std::make_unique<UnixPlatform::A2AIpcServer>();
        setup.endpoint = ownEndpoint.get();
    }
    if (setup.events == nullptr) {
        ownEvents = std::make_unique<UnixPlatform::A2AWaitEvents>();
        setup.events = ownEvents.get();
    }
    // The constructor takes its setup by value, so time-out or trust settings changed after this
    // point do not reach the thread.
    thread = std::make_unique<A2AThread>(log, setup);
    thread->Start();
    return true;
}

// The flag is set before the join, so other threads can see the request while this call still
// waits. Calling it twice is harmless, because Stop returns at once when there is nothing to join.
void A2AServer::RequestStop() {
    stopRequested = true;
    if (thread) thread->Stop();
}

// Does more than ask: a true answer also stores the session number that IsSessionValid compares
// with, so the session is unusable for sending until this has been called.
bool A2AServer::IsNewSession() {
    if (!thread || !thread->IsNewSession()) return false;
    lastSeenSession = thread->GetSessionId();
    return true;
}

bool A2AServer::IsNewPipeOpenFailed() {
    return thread && thread->IsNewPipeOpenFailed();
}

int A2AServer::GetPipeOpenError() const {
    return thread ? thread->GetPipeOpenError() : UnixPlatform::ResultNotAttempted;
}

// True also proves that `thread` is set, which is why callers use it afterwards without a check of
// their own. With no active session the noted number goes back to 0, a value HandleHandshake skips
// when it counts sessions.
bool A2AServer::IsSessionValid() {
    if (thread && thread->IsSessionActive()) return thread->GetSessionId() == lastSeenSession;
    lastSeenSession = 0;
    return false;
}

// StatusOk means queued, not sent: sequence number, length and encryption are added later by
// PackageAndSend on the connection thread. Callers must have passed IsSessionValid, since `thread`
// is not checked here.
int A2AServer::Queue(std::uint32_t id, const std::vector<std::uint8_t>& payload) {
    try {
        A2AMessageBuffer message(A2A::headerSize + payload.size());
        message.SetMagic(A2A::headerMagic);
        message.SetId(id);
        message.Append(payload.data(), payload.size());
        thread->Put(message);
        return StatusOk;
    } catch (const std::bad_alloc&) {
        return StatusNoMemory;
    } catch (...) {
        return StatusFailed;
    }
}

int A2AServer::SendNotify(bool seed, std::uint32_t type, std::string_view data) {
    // The size is judged before the session, so oversized data gives StatusInvalidArgument even
    // when no session exists.
    if (data.size() > noticeDataLimit) return StatusInvalidArgument;
    if (!IsSessionValid()) return StatusNoSession;
    return Queue(seed ? A2A::SeedNotice : A2A::ChangeNotice, NotifyPayload(type, data));
}

int A2AServer::SendPushNotification(std::string_view name, std::string_view data) {
    if (name.size() > pushNameLimit || data.size() > pushDataLimit) return StatusInvalidArgument;
    if (!IsSessionValid()) return StatusNoSession;
    std::string field(name);
    // The name fills a fixed field padded with zero bytes, so the data starts at offset 64 of the
    // field. A 5-byte name with 10 bytes of data gives a field of 74 bytes and a payload of 82.
    field.resize(pushNameLimit, '\0');
    field.append(data);
    return Queue(A2A::ChangeNotice, NotifyPayload(A2A::PushNotification, field));
}

int A2AServer::SendPassthroughNotice(std::string_view text, bool noResponse) {
    if (!IsSessionValid()) return StatusNoSession;
    const tagZELA2A_SUPPORTED_INTERFACE_RANGE range = thread->GetEffectiveInterfaceRange();
    // Both ends are compared because the negotiated range must contain this side's version.
    if (range.maximum < A2AThread::interfaceVersion || range.minimum > A2AThread::interfaceVersion)
        return StatusNotEnabled;
    if (text.empty()) return StatusInvalidArgument;
    // Only the Passthrough id makes the thread wait for an answer that GetPassthroughResponse can
    // collect.
    return Queue(noResponse ? A2A::AsyncPassthrough : A2A::Passthrough,
                 std::vector<std::uint8_t>(text.begin(), text.end()));
}

int A2AServer::GetPassthroughResponse(int& status, std::string& text) {
    if (!IsSessionValid()) return StatusNoSession;
    return thread->GetPassthroughResponse(&status, text);
}

int A2AServer::SendSyncRemediationNotice(const std::vector<std::uint8_t>& /*data*/) {
    return IsSessionValid() ? StatusNotEnabled : StatusNoSession;
}

int A2AServer::GetSyncRemediationResponse(int& /*status*/) {
    return IsSessionValid() ? StatusNoResponse : StatusNoSession;
}

int A2AServer::GetQuarantineState(std::uint32_t* status, std::uint32_t* state) {
    if (!IsSessionValid()) return StatusNoSession;
    if (!thread->IsQuarantineEnabled()) return StatusNotEnabled;
    if (status == nullptr && state == nullptr) {
        const std::string_view ask = "quarantine get mode";
        const int queued =
            Queue(A2A::AsyncPassthrough, std::vector<std::uint8_t>(ask.begin(), ask.end()));
        // The question has only been queued at this point, so what follows returns the state
        // cached earlier; a later call sees the new answer.
        if (queued == StatusNoMemory || queued == StatusFailed) return queued;
    }
    int result = 0;
    const int cached = thread->GetQuarantineCachedResponse(&result, state);
    // The output is written only on StatusOk, so the caller's value survives a missing cache.
    if (cached == StatusOk && status != nullptr) *status = static_cast<std::uint32_t>(result);
    return cached;
}

// The companion's result and the negative statuses share one return value; before any state is
// cached this gives StatusNoCachedState.
int A2AServer::GetQuarantineLastExitCode() {
    if (!IsSessionValid()) return StatusNoSession;
    if (!thread->IsQuarantineEnabled()) return StatusNotEnabled;
    return thread->GetQuarantineLastExitCode();
}

// The numbers are those that CacheAndLogQuarantineState stores, so the two must change together.
const char* A2AServer::TranslateQuarantineModeToState(std::uint32_t mode) {
    switch (mode) {
    case 0:
        return "Off";
    case 1:
        return "Tarnel";
    case 2:
        return "All";
    default:
        return "Undefined state(mode)";
    }
}

bool A2AServer::IsQuarantineEnabled() {
    return IsSessionValid() && thread->IsQuarantineEnabled();
}

bool A2AServer::IsSyncRemediationEnabled() {
    return IsSessionValid() && thread->IsSyncRemediationEnabled();
}

// Asks the registry directly, without requiring that the session has been acknowledged.
bool A2AServer::FoundMatchedSession(std::string_view product) {
    return thread && thread->FoundMatchedSession(std::string(product));
}

ZELA2A_DLL_INTERFACE_VERSION A2AServer::GetEffectiveInterfaceVersionMin() {
    return IsSessionValid() ? thread->GetEffectiveInterfaceRange().minimum : 0;
}

ZELA2A_DLL_INTERFACE_VERSION A2AServer::GetEffectiveInterfaceVersionMax() {
    return IsSessionValid() ? thread->GetEffectiveInterfaceRange().maximum : 0;
}

bool A2AServer::ExistAgentInterfaceCap(std::string_view product, std::string_view capability,
                                       std::string& value) {
    return thread &&
           thread->ExistAgentInterfaceCap(std::string(product), std::string(capability), value);
}

void A2AServer::StartAgentInterface(CompanionAgentInterfaceIterator& iterator) {
    // The iterator gets its own copy of the names, so sessions that come or go during the walk do
    // not disturb it.
    iterator.products = thread ? thread->AgentInterfaceProducts() : std::vector<std::string>();
    iterator.at = 0;
}

void A2AServer::SetCapabilityStringsIterators(std::string_view product,
                                              std::vector<std::string>& capabilities, bool& flag) {
    // `flag` is cleared only when the product is found; otherwise both outputs keep what the
    // caller put there.
    if (thread && thread->AgentInterfaceCapabilities(std::string(product), capabilities))
        flag = false;
}

bool A2AServer::IsCapabilityEnabled(unsigned bit) {
    return IsSessionValid() && thread->IsCapabilityEnabled(bit);
}

int A2AServer::SendQuarantineNotice(const std::vector<std::uint8_t>& record) {
    if (!IsSessionValid()) return StatusNoSession;
    if (!thread->IsQuarantineEnabled()) return StatusNotEnabled;
    // The head must be complete before the count is read from its second word.
    if (record.size() < A2A::quarantineHeadSize) return StatusInvalidArgument;
    std::uint32_t count = 0;
    std::memcpy(&count, record.data() + 4, sizeof count);
    // The count is capped before it is multiplied, so the product stays at or below 768 * 20 =
    // 15360 bytes. With 3 entries the record must be the head plus exactly 60 bytes.
    // PackageAndSend repeats this test, and a refusal there would drop the connection.
    if (count > A2A::quarantineEntryLimit ||
        record.size() != A2A::quarantineHeadSize + count * A2A::quarantineEntrySize)
        return StatusInvalidArgument;
    return Queue(A2A::QuarantineNotice, record);
}

int A2AServer::GetQuarantineMode(const void* record) {
    if (record == nullptr) return -1;
    std::int32_t mode = 0;
    // Copied rather than read through a cast pointer, so the record needs no alignment; it must
    // hold at least four bytes.
    std::memcpy(&mode, record, sizeof mode);
    return mode;
}
