// Test-side defaults of the services around the pending commands, for doubles that implement
// only what their test needs: the machine's clock, no action site, nothing logged or triggered,
// the settings' defaults. CommandServicesDefaults<Base> gives every function but the listener
// queue's four (so that a test can keep the user-interface channel's own);
// ControlCommandServicesBase adds an empty listener queue; PluggedControlCommandServices plugs such
// services into a control manager for its own lifetime.
#pragma once

#include "agent/control/commands/ControlCommandServices.h"
#include "agent/control/commands/ControlCommands.h"

#include <ctime>
#include <vector>

template <class Base>
struct CommandServicesDefaults : Base {
    Instant Now() override { return Instant::Now(); }
    InterfaceAddressList ReadInterfaces(int) override {
        return InterfaceAddressList(std::vector<InterfaceAddress>{});
    }

    void SetLastCommandTime() override {}
    void ResetTooSoonTimer() override {}
    void CommandPollNewMessageArrived(std::uint32_t, std::uint32_t, std::uint32_t,
                                      std::uint32_t) override {}
    void PollForCommands(AuthenticationHandler*, bool) override {}

    bool HasActionSite() override { return false; }
    std::uint32_t ActionSiteVersion() override { return 0; }
    std::uint32_t ActionSiteVersionChecksum() override { return 0; }
    std::string ActionSiteUrl() override { return {}; }

    bool WouldGatherMatchingSites(bool& found, std::string& name, std::string& version,
                                  std::uint32_t, bool, std::uint32_t) override {
        found = false;
        name.clear();
        version.clear();
        return false;
    }
    void TriggerNonTimerRetry() override {}
    void ReceivedDownloadPing(std::uint64_t) override {}
    void ReceivedDownloadCRCPing(std::uint32_t) override {}
    void NonTimerTriggerPendingDownloads() override {}
    void ForceReport() override {}
    void SetRelaySelectorConnectionEvent() override {}
    void SetPeerCacheMayAnswer(bool) override {}

    void AgentLog(std::string_view) override {}
    void DebugLog(std::string_view) override {}
    void RelaySelectLog(std::string_view) override {}
    bool RelaySelectMessagesEnabled() override { return false; }
    bool UDPMessagesEnabled() override { return false; }
    void NewCommandUsed(std::uint32_t, std::uint32_t, std::uint32_t) override {}
    void ConnectionEventMessage() override {}
    // The tests pin TZ to UTC.
    std::string LocalTimeOfDayText(Instant at) override {
        const time_t seconds = static_cast<time_t>(at.Microseconds() / 1000000);
        tm local{};
        if (!localtime_r(&seconds, &local)) return {};
        char text[16];
        strftime(text, sizeof text, "%H:%M:%S", &local);
        return text;
    }

    bool ListenEnable() override { return true; }
    std::uint16_t ListenPort() override { return 52311; }
    std::string GetWOLNetInfo() override { return {}; }
    bool GetWolForwardingEnabled() override { return false; }
    std::uint32_t GetWolForwardingRate() override { return 0; }
    bool GetWolDebugLogging() override { return false; }
    std::string GetWolForwardingPassword() override { return {}; }
    std::int32_t GetIPFamilyPreferred() override { return 0; }
    std::uint32_t GetRegistrationIntervalSeconds() override { return 86400; }
    bool BooleanOption(std::string_view, bool byDefault) override { return byDefault; }
    std::uint32_t NumericOption(std::string_view, std::uint32_t byDefault) override {
        return byDefault;
    }
    void SetOptionValueBoolean(std::string_view, bool) override {}
    std::optional<Instant> GetLastRelaySelectTime() override { return std::nullopt; }
    void SetLastRelaySelectTime(Instant) override {}
    bool IsLocalRelayOrServer() override { return false; }
    bool GetRelaySelectAutomatic() override { return true; }
    std::string BaseRelayHost() override { return {}; }
    std::string PrimaryDownloadRelayHost() override { return {}; }
    std::string SecondaryDownloadRelayHost() override { return {}; }
    std::string GetAffiliationSeekList() override { return {}; }

    std::optional<std::string> GetGlobalOption(std::string_view) override { return std::nullopt; }
    void SetGlobalOption(std::string_view, std::string_view) override {}
};

// An empty listener queue.
struct ListenerQueueDefaults : ControlCommandServices {
    bool PeekPendingCtrlCommand() override { return false; }
    std::optional<ControlCommand> ReadCommand() override { return std::nullopt; }
    void WriteToIOMan(const UIListenConfigData&) override {}
    void ClearWakeFromDeepSleepCommand() override {}
};

using ControlCommandServicesBase = CommandServicesDefaults<ListenerQueueDefaults>;

// Plugs empty command services into `commands` (a fixture's control manager, or
// ControlManager::The()) until it goes.
class PluggedControlCommandServices {
public:
    explicit PluggedControlCommandServices(ControlCommands& commands) : commands(commands) {
        commands.SetCommandServices(&services);
    }
    ~PluggedControlCommandServices() { commands.SetCommandServices(nullptr); }
    PluggedControlCommandServices(const PluggedControlCommandServices&) = delete;
    PluggedControlCommandServices& operator=(const PluggedControlCommandServices&) = delete;

private:
    ControlCommands& commands;
    ControlCommandServicesBase services;
};
