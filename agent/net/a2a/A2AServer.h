// A2AServer: the agent's end of the local channel to the companion agent (quarantine and
// endpoint-response functions). This first form has no channel: Start reports that no server
// thread was started, no session is ever new, no pipe open ever failed, the notices go nowhere
// and the quarantine state is never known. The exchanges that need a session answer as without
// one (StatusNoSession), no product has a session and the interface range is 0 to 0. The
// operations are virtual so that a test can give the loop a server of its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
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
        StatusNotEnabled = -1029,
    };

    A2AServer() = default;
    virtual ~A2AServer();
    A2AServer(const A2AServer&) = delete;
    A2AServer& operator=(const A2AServer&) = delete;

    // Starts the server thread; false when none runs.
    virtual bool Start() { return false; }
    // Tells the server thread to end.
    void RequestStop() { stopRequested = true; }
    bool IsStopRequested() const { return stopRequested; }

    // A companion session opened since the last question (and whether opening its pipe failed).
    virtual bool IsNewSession() { return false; }
    virtual bool IsNewPipeOpenFailed() { return false; }

    // Notices to the companion agent; `seed` marks the notices sent when a session opens.
    virtual void SendComputerNameChangeNotice(bool /*seed*/, std::string_view /*name*/) {}
    virtual void SendComputerIdChangeNotice(bool /*seed*/, std::string_view /*id*/) {}
    virtual void SendRelaySelectNotice(bool /*seed*/, std::string_view /*authority*/) {}

    // With both null: asks the companion for its quarantine mode. Otherwise 0 with the last
    // answer's status and state when one has come, else not 0.
    virtual int GetQuarantineState(std::uint32_t* status, std::uint32_t* state);
    virtual bool IsQuarantineEnabled() { return false; }
    virtual bool IsSyncRemediationEnabled() { return false; }
    // The mode of a quarantine notice record: its first 32-bit word (host order); -1 for a null
    // record.
    virtual int GetQuarantineMode(const void* record);

    // The pass-through, remediation and reset exchanges; each answers a Status, the responses
    // also the companion's own result in `status`.
    virtual int SendPassthroughNotice(std::string_view /*text*/, bool /*noResponse*/) {
        return StatusNoSession;
    }
    virtual int GetPassthroughResponse(int& /*status*/, std::string& /*text*/) {
        return StatusNoSession;
    }
    virtual int SendSyncRemediationNotice(const std::vector<std::uint8_t>& /*data*/) {
        return StatusNoSession;
    }
    virtual int GetSyncRemediationResponse(int& /*status*/) { return StatusNoSession; }
    virtual int SendEdrAgentReset() { return StatusNoSession; }
    // Whether `product` registered capabilities in the current session.
    virtual bool FoundMatchedSession(std::string_view /*product*/) { return false; }
    // The interface versions negotiated for the session.
    virtual ZELA2A_DLL_INTERFACE_VERSION GetEffectiveInterfaceVersionMin() { return 0; }
    virtual ZELA2A_DLL_INTERFACE_VERSION GetEffectiveInterfaceVersionMax() { return 0; }

private:
    std::atomic<bool> stopRequested{false};
};
