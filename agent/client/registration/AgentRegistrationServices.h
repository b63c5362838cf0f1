// The registration's services of the agent: its log lines go to the agent's logs, its clocks are
// the machine's, and its notices reach the action, report, gather and evaluation managers, the
// companion agent's channel, the persistent connection and the peer cache. One file per concern
// implements them (AgentRegistrationLog.cpp, AgentRegistrationMachine.cpp,
// AgentRegistrationManagers.cpp, AgentRegistrationChannels.cpp, AgentRegistrationCredentials.cpp).
#pragma once

#include "agent/registration/RegistrationServices.h"

class A2AServer;

class AgentRegistrationServices final : public RegistrationServices {
public:
    // The companion agent's channel (null until the start-up has made it: the notices go
    // nowhere, as there is no channel to carry them); the caller keeps it alive.
    void SetCompanion(A2AServer* server) { companion = server; }

    void LogEntry(std::string_view text) override;
    void DebugMessage(std::string_view text) override;
    void RelaySelectMessage(std::string_view text) override;
    std::uint32_t LogDetail() override;
    void MissingRegistrationUrlMessage() override;
    void UnregisteredMessage() override;
    void RegistrationFailedMessage() override;

    Instant Now() override;
    std::uint64_t MonotonicMilliSeconds() override;
    bool SetSystemClock(std::int64_t seconds) override;
    std::string ComputerName() override;
    void BalanceCpuBudget() override;
    ICMPTransport* RelaySelectionTransport() override;

    std::optional<std::string> ActionSiteUrl() override;
    bool EvaluateRelevanceAsString(std::string_view expression, std::string& out) override;
    void NotifyRegistrationSuccess() override;
    void ResetLastReportFailureTime() override;
    void SetRefreshPending() override;
    void SetPartialRefresh(std::uint32_t sequence) override;
    void CreateMailbox() override;
    void SetEvaluationCycleFlag() override;

    void SendComputerIdChangeNotice(std::string_view id) override;
    void SendRelaySelectNotice(std::string_view addressPort) override;
    void PreparePersistentConnection() override;
    void ClosePersistentConnection() override;
    void SetIfIndexFromSocket(std::string_view localAddress) override;

    std::string EncryptForCaCertificate(std::string_view text) override;
    void CertificateRefreshIntervals(TimeInterval& validity, TimeInterval& refreshBefore) override;

private:
    A2AServer* companion = nullptr;
};

// The agent's registration services, plugged in by InstallRegistrationServices.
AgentRegistrationServices& TheAgentRegistrationServices();
