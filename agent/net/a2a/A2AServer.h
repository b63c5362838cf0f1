// A2AServer: the rest of the agent's only door to the local channel to the companion agent
// (quarantine and endpoint-response functions). Start runs the connection thread (A2AThread)
// over this system's endpoint; every operation checks the session first, builds its message and
// queues it for the thread. A session counts only once the main loop has acknowledged it through
// IsNewSession. Nothing here throws or logs beyond Start's line. The operations are virtual so
// that a test can give the loop a server of its own.
#pragma once

#include "agent/net/a2a/A2AThread.h"
#include "relevance/engine/contexts/CompanionAgentInspectorContext.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A version of the interface between the agent and the companion agent.
using ZELA2A_DLL_INTERFACE_VERSION = std::uint32_t;

class A2AServer {
public:
    // The statuses of the exchanges with the companion agent.
    enum Status : int {
        StatusOk = 0,
        StatusNoResponse = -1024,
        StatusNoSession = -1025,
        StatusTimedOut = -1026,
        StatusNoMemory = -1027,
        StatusOtherResponse = -1028,
        StatusNotEnabled = -1029,
        StatusInvalidArgument = -1030,
        StatusFailed = -1031,
        StatusNoCachedState = -1033,
    };
    static constexpr std::size_t noticeDataLimit = 384;
    static constexpr std::size_t pushNameLimit = 64;
    static constexpr std::size_t pushDataLimit = 256;

    // `log` receives the connection thread's debug lines; `setup` names its endpoint (this
    // system's by default) and events.
    explicit A2AServer(A2AThread::LogSink log = {}, A2AThread::Setup setup = {});
    virtual ~A2AServer();
    A2AServer(const A2AServer&) = delete;
    A2AServer& operator=(const A2AServer&) = delete;

    // Where Start's line goes: the agent's log.
    void SetAgentLog(A2AThread::LogSink sink) { agentLog = std::move(sink); }
    // The time the thread waits for an awaited answer (the A2A time-out setting); before Start.
    void SetResponseTimeoutSeconds(std::uint32_t seconds) {
        setup.responseTimeoutSeconds = seconds;
    }
    // The handshake's trust checks (the agent's masthead and key storage); before Start. The
    // server does not own it. Without one every handshake fails.
    void SetTrust(A2ATrust* trust) { setup.trust = trust; }
    // Logs "A2AServer::Start()." and starts the connection thread; true.
    virtual bool Start();
    // Tells the connection thread to end and waits for it.
    void RequestStop();
    bool IsStopRequested() const { return stopRequested; }

    // A companion session opened since the last question (and whether opening its pipe failed).
    virtual bool IsNewSession();
    virtual bool IsNewPipeOpenFailed();
    // The thread's endpoint open status; 14 (not attempted) without a thread.
    int GetPipeOpenError() const;
    // A session the main loop has acknowledged and that is still active.
    bool IsSessionValid();

    // Notices to the companion agent; `seed` marks the notices sent when a session opens.
    int SendNotify(bool seed, std::uint32_t type, std::string_view data);
    virtual void SendComputerNameChangeNotice(bool seed, std::string_view name) {
        SendNotify(seed, A2A::ComputerNameChange, name);
    }
    virtual void SendComputerIdChangeNotice(bool seed, std::string_view id) {
        SendNotify(seed, A2A::ComputerIdChange, id);
    }
    virtual void SendRelaySelectNotice(bool seed, std::string_view authority) {
        SendNotify(seed, A2A::RelaySelect, authority);
    }
    int SendPushNotification(std::string_view name, std::string_view data);
    // "Off", "Tarnel", "All", or "Undefined state(mode)".
    static const char* TranslateQuarantineModeToState(std::uint32_t mode);
    int GetQuarantineLastExitCode();

    // With both null, first asks the companion for its quarantine mode. Then StatusOk with the
    // cached result and mode in the outputs given, or StatusNoCachedState.
    virtual int GetQuarantineState(std::uint32_t* status, std::uint32_t* state);
    virtual bool IsQuarantineEnabled();
    virtual bool IsSyncRemediationEnabled();
    // The mode of a quarantine notice record: its first 32-bit word (host order); -1 for a null
    // record.
    virtual int GetQuarantineMode(const void* record);

    // The pass-through, remediation and reset exchanges; each answers a Status, the responses
    // also the companion's own result in `status`.
    virtual int SendPassthroughNotice(std::string_view text, bool noResponse);
    virtual int GetPassthroughResponse(int& status, std::string& text);
    // Remediation data does not travel on this channel (the send step takes only notices and
    // passthroughs, and a refused send drops the companion): StatusNotEnabled with a session.
    virtual int SendSyncRemediationNotice(const std::vector<std::uint8_t>& data);
    virtual int GetSyncRemediationResponse(int& status);
    virtual int SendEdrAgentReset() { return SendNotify(false, A2A::EdrAgentReset, {}); }
    // Whether `product` registered capabilities in the current session.
    virtual bool FoundMatchedSession(std::string_view product);
    // The capability registry (false, empty or untouched without a thread).
    bool ExistAgentInterface(std::string_view product) { return FoundMatchedSession(product); }
    bool ExistAgentInterfaceCap(std::string_view product, std::string_view capability,
                                std::string& value);
    void StartAgentInterface(CompanionAgentInterfaceIterator& iterator);
    static bool FinishedAgentInterface(const CompanionAgentInterfaceIterator& iterator) {
        return iterator.at >= iterator.products.size();
    }
    void SetCapabilityStringsIterators(std::string_view product,
                                       std::vector<std::string>& capabilities, bool& flag);
    // A valid session whose capability mask has bit `bit` (below 32).
    bool IsCapabilityEnabled(unsigned bit);
    // A quarantine notice: `record` is the mode and the entry count (host order), then that many
    // entries of 20 bytes, sent as it is. StatusNoSession, StatusNotEnabled without quarantine,
    // StatusInvalidArgument for an empty record, more than 768 entries or a size that does not
    // match the count.
    int SendQuarantineNotice(const std::vector<std::uint8_t>& record);
    // The interface versions negotiated for the session.
    virtual ZELA2A_DLL_INTERFACE_VERSION GetEffectiveInterfaceVersionMin();
    virtual ZELA2A_DLL_INTERFACE_VERSION GetEffectiveInterfaceVersionMax();

    // The connection thread, null until Start.
    A2AThread* Thread() { return thread.get(); }

private:
    // Builds the message with `id` and `payload` and queues it.
    int Queue(std::uint32_t id, const std::vector<std::uint8_t>& payload);

    A2AThread::LogSink log;
    A2AThread::LogSink agentLog;
    A2AThread::Setup setup;
    std::unique_ptr<UnixPlatform::A2AIpcServer> ownEndpoint;
    std::unique_ptr<UnixPlatform::A2AWaitEvents> ownEvents;
    std::unique_ptr<A2AThread> thread;
    std::uint64_t lastSeenSession = 0;
    std::atomic<bool> stopRequested{false};
};
