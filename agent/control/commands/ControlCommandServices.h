// What the pending commands, the registration triggers and the selected relay ask of the services
// around them: the clock, the listener queue of the user-interface channel, the sites, the gather,
// action, report and command-polling managers, the relay selector, the logs and the options. Each
// service plugs in its own part; until then the defaults answer with the settings' defaults and
// do nothing.
#pragma once

#include "agent/control/commands/ControlCommand.h"
#include "agent/net/WakeOnLANAdapterInfo.h"
#include "foundation/core/time/Instant.h"
#include "foundation/io/platformhelpers/InterfaceAddressList.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The handler that authenticates the agent's requests; passed through to command polling.
class AuthenticationHandler;

// The listener configuration that the main thread posts to the I/O-manager thread.
struct UIListenConfigData {
    static constexpr std::uint32_t messageType = 20;

    bool listen = false;
    std::uint16_t port = 0;
    bool forwarding = false;
    bool forwardingDebug = false;
    WakeOnLANAdapterInfo adapter;
    std::array<std::uint8_t, 8> password{};
    std::uint32_t forwardingRate = 0;
    std::int32_t ipFamilyPreferred = 0;
};

class ControlCommandServices {
public:
    virtual ~ControlCommandServices() = default;

    virtual Instant Now() { return Instant::Now(); }

    // The listener queue toward the main thread: whether a command waits, and the next one (none
    // when it cannot be read).
    virtual bool PeekPendingCtrlCommand() { return false; }
    virtual std::optional<ControlCommand> ReadCommand() { return std::nullopt; }
    virtual void WriteToIOMan(const UIListenConfigData&) {}
    virtual void ClearWakeFromDeepSleepCommand() {}
    // The machine's interface addresses for the agent's own address list.
    virtual InterfaceAddressList ReadInterfaces(int kind);

    // Evaluation and command polling.
    virtual void SetLastCommandTime() {}
    virtual void ResetTooSoonTimer() {}
    virtual void CommandPollNewMessageArrived(std::uint32_t, std::uint32_t, std::uint32_t,
                                              std::uint32_t) {}
    virtual void PollForCommands(AuthenticationHandler*, bool) {}

    // The action site: whether one exists, its version, the checksum of its multi-part version
    // without trailing zero parts, and its URL.
    virtual bool HasActionSite() { return false; }
    virtual std::uint32_t ActionSiteVersion() { return 0; }
    virtual std::uint32_t ActionSiteVersionChecksum() { return 0; }
    virtual std::string ActionSiteUrl() { return {}; }

    // Gathering: whether a site matches the hash command and should be gathered; `found`, `name`
    // and `version` describe the matching site already held.
    virtual bool WouldGatherMatchingSites(bool& found, std::string& name, std::string& version,
                                          std::uint32_t, bool, std::uint32_t) {
        found = false;
        name.clear();
        version.clear();
        return false;
    }
    virtual void TriggerNonTimerRetry() {}
    virtual void ReceivedDownloadPing(std::uint64_t) {}
    virtual void ReceivedDownloadCRCPing(std::uint32_t) {}
    virtual void NonTimerTriggerPendingDownloads() {}
    virtual void ForceReport() {}
    virtual void SetRelaySelectorConnectionEvent() {}
    virtual void SetPeerCacheMayAnswer(bool) {}

    // Logs: an agent-log entry, a debug-log line, a relay-selection debug-log line.
    virtual void AgentLog(std::string_view) {}
    virtual void DebugLog(std::string_view) {}
    virtual void RelaySelectLog(std::string_view) {}
    virtual bool RelaySelectMessagesEnabled() { return false; }
    virtual bool UDPMessagesEnabled() { return false; }
    // The debug log's named messages for a command handed to the loop and a connection event.
    virtual void NewCommandUsed(std::uint32_t, std::uint32_t, std::uint32_t) {}
    virtual void ConnectionEventMessage() {}
    // The local time of day of `at`, as the relay-selection log shows it.
    virtual std::string LocalTimeOfDayText(Instant at);

    // Options.
    virtual bool ListenEnable() { return true; }
    virtual std::uint16_t ListenPort() { return 52311; }
    virtual std::string GetWOLNetInfo() { return {}; }
    virtual bool GetWolForwardingEnabled() { return false; }
    virtual std::uint32_t GetWolForwardingRate() { return 0; }
    virtual bool GetWolDebugLogging() { return false; }
    virtual std::string GetWolForwardingPassword() { return {}; }
    virtual std::int32_t GetIPFamilyPreferred() { return 0; }
    virtual std::uint32_t GetRegistrationIntervalSeconds() { return 86400; }
    virtual bool BooleanOption(std::string_view, bool byDefault) { return byDefault; }
    virtual std::uint32_t NumericOption(std::string_view, std::uint32_t byDefault) {
        return byDefault;
    }
    virtual void SetOptionValueBoolean(std::string_view, bool) {}
    virtual std::optional<Instant> GetLastRelaySelectTime() { return std::nullopt; }
    virtual void SetLastRelaySelectTime(Instant) {}
    virtual bool IsLocalRelayOrServer() { return false; }
    virtual bool GetRelaySelectAutomatic() { return true; }
    // The host parts of the base relay URL and the two download relay URLs (empty: none).
    virtual std::string BaseRelayHost() { return {}; }
    virtual std::string PrimaryDownloadRelayHost() { return {}; }
    virtual std::string SecondaryDownloadRelayHost() { return {}; }
    virtual std::string GetAffiliationSeekList() { return {}; }

    // The global option store. Get gives none for a value that is absent.
    virtual std::optional<std::string> GetGlobalOption(std::string_view) { return std::nullopt; }
    virtual void SetGlobalOption(std::string_view, std::string_view) {}
};
