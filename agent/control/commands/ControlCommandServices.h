// What the pending commands, the registration triggers and the selected relay ask of the services
// around them: the clock, the listener queue of the user-interface channel, the sites, the gather,
// action, report and command-polling managers, the relay selector, the logs and the options. The
// agent implements them over its managers (agent/client/commands); pending commands reached while
// none is installed raise MissingControlCommandServices.
#pragma once

#include "agent/control/commands/ControlCommand.h"
#include "agent/net/WakeOnLANAdapterInfo.h"
#include "foundation/core/exceptions/DebuggableException.h"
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

    virtual Instant Now() = 0;

    // The listener queue toward the main thread: whether a command waits, and the next one (none
    // when it cannot be read).
    virtual bool PeekPendingCtrlCommand() = 0;
    virtual std::optional<ControlCommand> ReadCommand() = 0;
    virtual void WriteToIOMan(const UIListenConfigData&) = 0;
    virtual void ClearWakeFromDeepSleepCommand() = 0;
    // The machine's interface addresses for the agent's own address list.
    virtual InterfaceAddressList ReadInterfaces(int kind) = 0;

    // Evaluation and command polling.
    virtual void SetLastCommandTime() = 0;
    virtual void ResetTooSoonTimer() = 0;
    virtual void CommandPollNewMessageArrived(std::uint32_t, std::uint32_t, std::uint32_t,
                                              std::uint32_t) = 0;
    virtual void PollForCommands(AuthenticationHandler*, bool) = 0;

    // The action site: whether one exists, its version, the checksum of its multi-part version
    // without trailing zero parts, and its URL.
    virtual bool HasActionSite() = 0;
    virtual std::uint32_t ActionSiteVersion() = 0;
    virtual std::uint32_t ActionSiteVersionChecksum() = 0;
    virtual std::string ActionSiteUrl() = 0;

    // Gathering: whether a site matches the hash command and should be gathered; `found`, `name`
    // and `version` describe the matching site already held.
    virtual bool WouldGatherMatchingSites(bool& found, std::string& name, std::string& version,
                                          std::uint32_t, bool, std::uint32_t) = 0;
    virtual void TriggerNonTimerRetry() = 0;
    virtual void ReceivedDownloadPing(std::uint64_t) = 0;
    virtual void ReceivedDownloadCRCPing(std::uint32_t) = 0;
    virtual void NonTimerTriggerPendingDownloads() = 0;
    virtual void ForceReport() = 0;
    virtual void SetRelaySelectorConnectionEvent() = 0;
    virtual void SetPeerCacheMayAnswer(bool) = 0;

    // Logs: an agent-log entry, a debug-log line, a relay-selection debug-log line.
    virtual void AgentLog(std::string_view) = 0;
    virtual void DebugLog(std::string_view) = 0;
    virtual void RelaySelectLog(std::string_view) = 0;
    virtual bool RelaySelectMessagesEnabled() = 0;
    virtual bool UDPMessagesEnabled() = 0;
    // The debug log's named messages for a command handed to the loop and a connection event.
    virtual void NewCommandUsed(std::uint32_t, std::uint32_t, std::uint32_t) = 0;
    virtual void ConnectionEventMessage() = 0;
    // The local time of day of `at`, as the relay-selection log shows it.
    virtual std::string LocalTimeOfDayText(Instant at) = 0;

    // Options.
    virtual bool ListenEnable() = 0;
    virtual std::uint16_t ListenPort() = 0;
    virtual std::string GetWOLNetInfo() = 0;
    virtual bool GetWolForwardingEnabled() = 0;
    virtual std::uint32_t GetWolForwardingRate() = 0;
    virtual bool GetWolDebugLogging() = 0;
    virtual std::string GetWolForwardingPassword() = 0;
    virtual std::int32_t GetIPFamilyPreferred() = 0;
    virtual std::uint32_t GetRegistrationIntervalSeconds() = 0;
    virtual bool BooleanOption(std::string_view, bool byDefault) = 0;
    virtual std::uint32_t NumericOption(std::string_view, std::uint32_t byDefault) = 0;
    virtual void SetOptionValueBoolean(std::string_view, bool) = 0;
    virtual std::optional<Instant> GetLastRelaySelectTime() = 0;
    virtual void SetLastRelaySelectTime(Instant) = 0;
    virtual bool IsLocalRelayOrServer() = 0;
    virtual bool GetRelaySelectAutomatic() = 0;
    // The host parts of the base relay URL and the two download relay URLs (empty: none).
    virtual std::string BaseRelayHost() = 0;
    virtual std::string PrimaryDownloadRelayHost() = 0;
    virtual std::string SecondaryDownloadRelayHost() = 0;
    virtual std::string GetAffiliationSeekList() = 0;

    // The global option store. Get gives none for a value that is absent.
    virtual std::optional<std::string> GetGlobalOption(std::string_view) = 0;
    virtual void SetGlobalOption(std::string_view, std::string_view) = 0;
};

// Pending commands were reached while no command services were installed.
class MissingControlCommandServices : public DebuggableException {};
