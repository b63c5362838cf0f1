// Pending commands and registration triggers of the control manager.
#include "agent/control/commands/ControlCommands.h"

#include "foundation/core/textview/UStringRef.h"

#include <algorithm>
#include <string_view>

namespace {

struct ReasonEntry {
    RegisterOrRelaySelectReason value;
    std::string_view text;
};

constexpr ReasonEntry cReasonTable[] = {
    {RegisterOrRelaySelectReason::NoReasonSpecified, "No reason specified"},
    {RegisterOrRelaySelectReason::UICommand, "UI command"},
    {RegisterOrRelaySelectReason::ResendReportCommand, "Resend report command"},
    {RegisterOrRelaySelectReason::RegisterCommand, "Register command"},
    {RegisterOrRelaySelectReason::RelaySelectCommand, "Relay select command"},
    {RegisterOrRelaySelectReason::ConnectionEvent, "Trigger connection event"},
    {RegisterOrRelaySelectReason::ServerTimeSync, "Synchronize to server time"},
    {RegisterOrRelaySelectReason::ReportFailureLimit, "Report failure limit reached"},
    {RegisterOrRelaySelectReason::ServerIsUp, "Server is now up"},
    {RegisterOrRelaySelectReason::BackwardClockShift, "Backward clock shift"},
    {RegisterOrRelaySelectReason::IPAddressChanged, "IP address changed"},
    {RegisterOrRelaySelectReason::ConfiguredInterval, "Configured interval reached"},
    {RegisterOrRelaySelectReason::RelayNoLongerValid, "Current relay is no longer valid"},
    {RegisterOrRelaySelectReason::SettingChange, "Setting change"},
    {RegisterOrRelaySelectReason::ClientReset, "Client reset"},
    {RegisterOrRelaySelectReason::DuplicateActionSite, "Duplicate actionsite"},
    {RegisterOrRelaySelectReason::NeedAuthenticationCertificate, "Need authentication certificate"},
    {RegisterOrRelaySelectReason::EpochChanged, "Epoch changed"},
};

constexpr TimeInterval cIPCheckInterval = TimeInterval::Second() * 60;
constexpr TimeInterval cRetryOptionsInterval = TimeInterval::Second() * 60;

TimeInterval SecondsInterval(std::uint32_t seconds) {
    return TimeInterval::Second() * static_cast<long long>(seconds);
}

UStringRef<UTF8> AsUtf8(const std::string& text) {
    return EncodingCast<UStringRef<UTF8>>(text);
}

} // namespace

std::string_view GetRegisterOrRelaySelectReasonDescription(std::int32_t reason) {
    for (const ReasonEntry& entry : cReasonTable)
        if (static_cast<std::int32_t>(entry.value) == reason) return entry.text;
    return cReasonTable[0].text;
}

ControlCommands::ControlCommands(ControlCommandServices* services)
    : services(services), currentIPAddressList(false, true, true, true, true, [this](int kind) {
          return Services().ReadInterfaces(kind);
      }) {}

void ControlCommands::SetCommandServices(ControlCommandServices* newServices) {
    services = newServices;
}

bool ControlCommands::HasCommandServices() const {
    return services != nullptr;
}

ControlCommandServices& ControlCommands::Services() const {
    if (services == nullptr) throw MissingControlCommandServices();
    return *services;
}

bool ControlCommands::IsPendingCommand() {
    if (haveCommand) return true;
    for (std::uint32_t handled = 0; handled < cCommandsHandledPerCall; ++handled) {
        if (!Services().PeekPendingCtrlCommand()) break;
        std::optional<ControlCommand> read = Services().ReadCommand();
        if (!read) break;
        command = std::move(*read);
        Services().SetLastCommandTime();
        // Only what came in a datagram counts: the relay's own connection is not anyone's.
        commandLogged = command.fromPersistentConnection ||
                        networkCommands.Count(Services().Now()) <= cNetworkCommandsLoggedPerMinute;
        HandleReadCommand();
        if (haveCommand) return true;
    }
    TakeNetworkTurn();
    return haveCommand;
}

void ControlCommands::LogNetworkCommandLine(std::string_view text) {
    if (commandLogged) return Services().AgentLog(text);
    if (const std::optional<std::uint64_t> told = unloggedLines.Count(Services().Now()))
        Services().AgentLog("Log lines of commands from the network not written, more than " +
                            std::to_string(cNetworkCommandsLoggedPerMinute) +
                            " came in a minute: " + std::to_string(*told));
}

void ControlCommands::HandleReadCommand() {
    switch (command.type) {
    case ClientCommandID::NoCommand:
        return;
    case ClientCommandID::GatherAction:
    case ClientCommandID::GatherActionMV: {
        if (!Services().HasActionSite()) return;
        const bool multiVersion = command.type == ClientCommandID::GatherActionMV;
        const std::uint32_t held =
            multiVersion ? Services().ActionSiteVersionChecksum() : Services().ActionSiteVersion();
        if (held != command.argument1) {
            NeedsATurn();
            return;
        }
        LogNetworkCommandLine(multiVersion ? "GatherActionMV command received.  Version up to "
                                             "date, gathering skipped."
                                           : "GatherAction command received.  Version up to date, "
                                             "gathering skipped.");
        return;
    }
    case ClientCommandID::GatherHash:
    case ClientCommandID::GatherHashMV:
        LogGatherHash();
        return;
    case ClientCommandID::DownloadAvailable: {
        const std::uint64_t id =
            (static_cast<std::uint64_t>(command.argument2) << 32) | command.argument1;
        LogNetworkCommandLine("DownloadPing command received (ID=" + std::to_string(id) + ")");
        Services().ReceivedDownloadPing(id);
        return;
    }
    case ClientCommandID::DownloadCRC:
        LogNetworkCommandLine("DownloadCRCPing command received");
        Services().ReceivedDownloadCRCPing(command.argument1);
        return;
    case ClientCommandID::WakeFromDeepSleep:
        LogNetworkCommandLine("WakeFromDeepSleep command received");
        Services().ClearWakeFromDeepSleepCommand();
        return;
    default:
        NeedsATurn();
        return;
    }
}

void ControlCommands::LogGatherHash() {
    bool found = false;
    std::string name, version;
    const bool multiVersion = command.type == ClientCommandID::GatherHashMV;
    if (Services().WouldGatherMatchingSites(found, name, version, command.argument1, multiVersion,
                                            command.argument2)) {
        NeedsATurn();
        return;
    }
    std::string entry = multiVersion ? "GatherHashMV" : "GatherHash";
    entry += " command received. ";
    entry += found ? "Already have site '" + name + "' (version " + version + ")"
                   : std::string("No matching site");
    LogNetworkCommandLine(entry);
}

ControlCommand ControlCommands::GetPendingCommand() {
    if (!IsPendingCommand()) return ControlCommand();
    haveCommand = false;
    Services().NewCommandUsed(static_cast<std::uint32_t>(command.type), command.argument1,
                              command.argument2);
    if (unregistered && !forceRegister) {
        registrationReason = RegisterOrRelaySelectReason::ServerIsUp;
        forceRegister = true;
    }
    return command;
}

void ControlCommands::NewMessageArrived() {
    TellCommandPolling();
    MarkWaiting();
}

void ControlCommands::TellCommandPolling() {
    Services().CommandPollNewMessageArrived(static_cast<std::uint32_t>(command.type),
                                            command.argument3, command.argument1,
                                            command.argument2);
}

void ControlCommands::MarkWaiting() {
    Services().ResetTooSoonTimer();
    haveCommand = true;
}

void ControlCommands::NeedsATurn() {
    if (command.fromPersistentConnection) return NewMessageArrived();
    // Command polling knows of it at once, as of any command that came: a poll does not hand
    // the loop the same command again while it waits here.
    TellCommandPolling();
    if (networkTurns.Hold(command)) {
        if (const std::optional<std::uint64_t> told = replacedCommands.Count(Services().Now()))
            Services().AgentLog("Commands from the network replaced by a newer one of their kind "
                                "before their turn, the loop takes at most " +
                                std::to_string(NetworkCommandTurns::cTurnsPerMinute) +
                                " of them a minute: " + std::to_string(*told));
    }
    TakeNetworkTurn();
}

void ControlCommands::TakeNetworkTurn() {
    std::optional<ControlCommand> next = networkTurns.Take(Services().Now());
    if (!next) return;
    command = std::move(*next);
    // The turns are few: the lines of each are written.
    commandLogged = true;
    MarkWaiting();
}

void ControlCommands::ListenForCommands() {
    haveCommand = false;
    UIListenConfigData config;
    config.listen = Services().ListenEnable();
    LogListenerConfiguration(config);
    Services().SetPeerCacheMayAnswer(!unregistered && config.listen);
    config.port = Services().ListenPort();
    config.ipFamilyPreferred = Services().GetIPFamilyPreferred();
    Services().WriteToIOMan(config);
}

void ControlCommands::LogListenerConfiguration(UIListenConfigData& config) {
    if (!config.listen) {
        Services().AgentLog("Configuring listener disabled");
        return;
    }
    const std::string adapterText = Services().GetWOLNetInfo();
    try {
        if (!Services().GetWolForwardingEnabled()) {
            Services().AgentLog("Configuring listener without wake-on-lan");
            return;
        }
        UIListenConfigData forwarder = config;
        forwarder.adapter = TextToWakeOnLANAdapterInfo(AsUtf8(adapterText));
        forwarder.forwardingRate = Services().GetWolForwardingRate();
        forwarder.forwardingDebug =
            Services().GetWolDebugLogging() && Services().UDPMessagesEnabled();
        const std::string password = Services().GetWolForwardingPassword();
        std::copy_n(password.begin(), std::min(password.size(), forwarder.password.size()),
                    forwarder.password.begin());
        forwarder.forwarding = true;
        config = forwarder;
        Services().AgentLog(
            "Configuring listener as wake-on-lan forwarder(AdapterInfo=" + adapterText + ").");
    } catch (...) {
        Services().AgentLog("Configuring listener failed to initialize as wake-on-lan "
                            "forwarder(AdapterInfo=" +
                            adapterText + ").");
    }
}

void ControlCommands::Registered() {
    forceRegister = false;
    unregistered = false;
    allowGather = true;
    lastRegisteredTime = Services().Now();
    ListenForCommands();
}

void ControlCommands::RunUnregistered(bool withoutFailure) {
    forceRegister = false;
    forceRelaySelect = false;
    unregistered = true;
    if (!withoutFailure) {
        lastTriedToRegisterTime = Services().Now();
        GetRetryTimer().MarkFailure(lastTriedToRegisterTime);
    }
    ListenForCommands();
}

void ControlCommands::RelaySelected(const std::string& gatherUrl) {
    forceRelaySelect = false;
    lastRelaySelectedTime = Services().Now();
    GetRetryTimer().MarkSuccess(lastRelaySelectedTime);
    Services().SetLastRelaySelectTime(lastRelaySelectedTime);
    SaveSelectedRelay(gatherUrl);
}

void ControlCommands::ForceRegister(RegisterOrRelaySelectReason reason) {
    if (forceRegister) return;
    registrationReason = reason;
    forceRegister = true;
}

void ControlCommands::ForceRelaySelect(RegisterOrRelaySelectReason reason) {
    if (forceRelaySelect) return;
    relaySelectReason = reason;
    forceRelaySelect = true;
}

void ControlCommands::DelayReRegistration(TimeInterval interval) {
    delayUntil = Services().Now() + interval;
}

Instant ControlCommands::IPChanged(Instant now) {
    if (now - lastIPCheckTime < cIPCheckInterval) return lastChanged;
    lastIPCheckTime = now;
    bool changed = currentIPAddressList.UpdateIPList();
    if (changed) {
        Services().DebugLog("IPList changed.");
        if (!Services().BooleanOption("_ZELClient_RelaySelect_AlwaysOnIPListChange", false) &&
            !unregistered) {
            Services().DebugLog("Check if current IP is contained in IP Address List.");
            if (AdapterAddressStillOurs()) {
                Services().DebugLog(
                    "IP contained in IP Address List: not triggering a new relay select.");
                changed = false;
            }
        }
    }
    if (changed) lastChanged = now;
    return lastChanged;
}

bool ControlCommands::AdapterAddressStillOurs() {
    try {
        const WakeOnLANAdapterInfo adapter =
            TextToWakeOnLANAdapterInfo(AsUtf8(Services().GetWOLNetInfo()));
        const auto& addresses = currentIPAddressList.Addresses();
        return std::find(addresses.begin(), addresses.end(), adapter.address) != addresses.end();
    } catch (...) {
        return false;
    }
}

bool ControlCommands::TakeIPChange(Instant now, std::optional<Instant>& lastSeen,
                                   bool& delayAfterIPChange) {
    const Instant changedAt = IPChanged(now);
    if (!lastSeen) lastSeen = changedAt;
    const bool ipChanged =
        changedAt != *lastSeen &&
        !Services().BooleanOption("_ZELClient_RelaySelect_DisableIPChangeTrigger", false);
    if (ipChanged && Services().BooleanOption("_ZELClient_RelaySelect_DelayOnIPChange", true))
        delayAfterIPChange = true;
    lastSeen = changedAt;
    return ipChanged;
}

bool ControlCommands::NeedToRegister(const std::string&, bool& relaySelectNeeded,
                                     bool& delayAfterIPChange) {
    const Instant now = Services().Now();
    if (now < delayUntil && delayUntil - now < clockShiftGrace) return false;
    if (!forceRegister && registerLastNow && now + clockShiftGrace < *registerLastNow)
        ForceRegister(RegisterOrRelaySelectReason::BackwardClockShift);
    registerLastNow = now;

    const bool ipChanged = TakeIPChange(now, registerLastChanged, delayAfterIPChange);
    const TimeInterval interval = SecondsInterval(Services().GetRegistrationIntervalSeconds());
    if (!forceRegister && ipChanged)
        ForceRegister(RegisterOrRelaySelectReason::IPAddressChanged);
    else if (!forceRegister && !unregistered && lastRegisteredTime + interval < now)
        ForceRegister(RegisterOrRelaySelectReason::ConfiguredInterval);

    relaySelectNeeded = NeedToRelaySelect(delayAfterIPChange);
    if (forceRegister)
        Services().RelaySelectLog(
            "Registration triggered " +
            std::string(GetRegisterOrRelaySelectReasonDescription(registrationReason)));
    return forceRegister || relaySelectNeeded;
}

bool ControlCommands::NeedToRelaySelect(bool& delayAfterIPChange) {
    const Instant now = Services().Now();
    if (!forceRelaySelect && relaySelectLastNow && now + clockShiftGrace < *relaySelectLastNow)
        ForceRelaySelect(RegisterOrRelaySelectReason::BackwardClockShift);
    relaySelectLastNow = now;

    const bool ipChanged = TakeIPChange(now, relaySelectLastChanged, delayAfterIPChange);
    if (!forceRelaySelect) {
        if (ipChanged)
            ForceRelaySelect(RegisterOrRelaySelectReason::IPAddressChanged);
        else if (GetRetryTimer().NextTry() < now)
            ForceRelaySelect(RegisterOrRelaySelectReason::ConfiguredInterval);
    }
    return forceRelaySelect;
}

RetryTimer& ControlCommands::GetRetryTimer() {
    const Instant now = Services().Now();
    if (retryTimer && retryOptionsReadAt <= now &&
        now <= retryOptionsReadAt + cRetryOptionsInterval)
        return *retryTimer;
    const std::uint32_t min =
        Services().NumericOption("_ZELClient_RelaySelect_MinRetryIntervalSeconds", 60);
    const std::uint32_t max =
        Services().NumericOption("_ZELClient_RelaySelect_MaxRetryIntervalSeconds", 7200);
    const std::uint32_t interval =
        Services().NumericOption("_ZELClient_RelaySelect_IntervalSeconds", 21600);
    if (!retryTimer) {
        retryTimer = std::make_unique<RetryTimer>(
            SecondsInterval(min), SecondsInterval(max), SecondsInterval(interval), Instant::First(),
            Instant::First(), [this] { return Services().Now(); });
    } else if (min != retryMin || max != retryMax || interval != retryInterval) {
        retryTimer->SetRetryTimes(SecondsInterval(min), SecondsInterval(max),
                                  SecondsInterval(interval));
    }
    retryMin = min;
    retryMax = max;
    retryInterval = interval;
    retryOptionsReadAt = now;
    return *retryTimer;
}

void ControlCommands::SetMinimumSupportedClient(const std::string& text) {
    if (!text.empty()) minimumSupportedClient = WinVersionFromString(AsUtf8(text));
}

void ControlCommands::SetMinimumSupportedRelay(const std::string& text) {
    minimumSupportedRelay = text.empty() ? WinVersion() : WinVersionFromString(AsUtf8(text));
}
