// The control manager's command services of the agent: the user-interface channel's listener
// queue (UIChannelCommandServices), the machine's clock and interfaces, the command poll, the
// action site, the gather, action, evaluation and report managers, relay selection, the peer
// cache, the logs, the options and the global option store. One file per concern implements them
// (AgentCommandMachine.cpp, AgentCommandManagers.cpp, AgentCommandLogs.cpp,
// AgentCommandOptions.cpp). The command poll's services of the agent are in
// AgentCommandPolling.cpp.
#pragma once

#include "agent/ui/UIChannelServices.h"

class CommandPollingServices;
class OptionValues;

class AgentControlCommandServices final : public UIChannelCommandServices {
public:
    // Options read or written by name, and the global option store, go through `values`.
    explicit AgentControlCommandServices(OptionValues& values) : values(values) {}

    Instant Now() override;
    InterfaceAddressList ReadInterfaces(int kind) override;
    std::string LocalTimeOfDayText(Instant at) override;

    void SetLastCommandTime() override;
    void ResetTooSoonTimer() override;
    void CommandPollNewMessageArrived(std::uint32_t type, std::uint32_t id, std::uint32_t argument1,
                                      std::uint32_t argument2) override;
    void PollForCommands(AuthenticationHandler* authentication, bool force) override;
    bool HasActionSite() override;
    std::uint32_t ActionSiteVersion() override;
    std::uint32_t ActionSiteVersionChecksum() override;
    std::string ActionSiteUrl() override;
    bool WouldGatherMatchingSites(bool& found, std::string& name, std::string& version,
                                  std::uint32_t commandVersion, bool multiPartVersion,
                                  std::uint32_t siteChecksum) override;
    void TriggerNonTimerRetry() override;
    void ReceivedDownloadPing(std::uint64_t actionId) override;
    void ReceivedDownloadCRCPing(std::uint32_t crc) override;
    void NonTimerTriggerPendingDownloads() override;
    void ForceReport() override;
    void SetRelaySelectorConnectionEvent() override;
    void SetPeerCacheMayAnswer(bool value) override;

    void AgentLog(std::string_view text) override;
    void DebugLog(std::string_view text) override;
    void RelaySelectLog(std::string_view text) override;
    bool RelaySelectMessagesEnabled() override;
    bool UDPMessagesEnabled() override;
    void NewCommandUsed(std::uint32_t type, std::uint32_t argument1,
                        std::uint32_t argument2) override;
    void ConnectionEventMessage() override;

    bool ListenEnable() override;
    std::uint16_t ListenPort() override;
    std::string GetWOLNetInfo() override;
    bool GetWolForwardingEnabled() override;
    std::uint32_t GetWolForwardingRate() override;
    bool GetWolDebugLogging() override;
    std::string GetWolForwardingPassword() override;
    std::int32_t GetIPFamilyPreferred() override;
    std::uint32_t GetRegistrationIntervalSeconds() override;
    bool BooleanOption(std::string_view name, bool byDefault) override;
    std::uint32_t NumericOption(std::string_view name, std::uint32_t byDefault) override;
    void SetOptionValueBoolean(std::string_view name, bool value) override;
    std::optional<Instant> GetLastRelaySelectTime() override;
    void SetLastRelaySelectTime(Instant at) override;
    bool IsLocalRelayOrServer() override;
    bool GetRelaySelectAutomatic() override;
    std::string BaseRelayHost() override;
    std::string PrimaryDownloadRelayHost() override;
    std::string SecondaryDownloadRelayHost() override;
    std::string GetAffiliationSeekList() override;

    std::optional<std::string> GetGlobalOption(std::string_view name) override;
    void SetGlobalOption(std::string_view name, std::string_view value) override;

private:
    OptionValues& values;
};

// The agent's one set of command-poll services.
CommandPollingServices& TheAgentCommandPollingServices();
