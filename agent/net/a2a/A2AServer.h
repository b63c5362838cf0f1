// A2AServer: the agent's end of the local channel to the companion agent (quarantine and
// endpoint-response functions). This first form has no channel: Start reports that no server
// thread was started, no session is ever new, no pipe open ever failed, the notices go nowhere
// and the quarantine state is never known. The operations are virtual so that a test can give
// the loop a server of its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

// A version of the interface between the agent and the companion agent.
using ZELA2A_DLL_INTERFACE_VERSION = std::uint32_t;

class A2AServer {
public:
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

private:
    std::atomic<bool> stopRequested{false};
};
