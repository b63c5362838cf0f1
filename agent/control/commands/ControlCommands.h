// ControlCommands: the control manager's pending commands, registration triggers and selected
// relay. Commands from the parent relay arrive through the listener queue and become at most one
// pending command for the main loop, those from datagrams within the turns NetworkCommandTurns
// allows; the loop asks here whether it must register or select a relay and why (a forced
// request, a backward clock shift, an IP change, the registration interval, the relay selection
// retry schedule). It also keeps the agent's own address list, the pending client reset and the
// minimum versions that the server announces. The relay selection's result is kept across
// restarts for the gather URL it was made for; the preferred-relay test, the relay's affiliation,
// the address through which the agent reached it and the connection events that follow a
// reconnection to the deployment's network live here too. Main thread only.
#pragma once

#include "agent/control/commands/ControlCommand.h"
#include "agent/control/commands/ControlCommandServices.h"
#include "agent/control/commands/NetworkCommandTurns.h"
#include "agent/sites/RetryTimer.h"
#include "foundation/core/time/EventCounts.h"
#include "foundation/core/time/Instant.h"
#include "foundation/core/time/TimeInterval.h"
#include "foundation/io/net/IPAddressUnified.h"
#include "foundation/io/platformhelpers/IPAddressListSpecialized.h"
#include "foundation/text/versions/WinVersion.h"
#include "relevance/inspectors/relays/HostSelectorEntry.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class ControlCommands {
public:
    // The commands from the listener queue whose agent-log lines are written in a minute: any
    // sender on the network can make a command, and the log keeps only so much. The lines of the
    // commands past them are counted in one line at most once a minute.
    static constexpr std::uint32_t cNetworkCommandsLoggedPerMinute = 30;
    // The most commands one IsPendingCommand takes from the listener queue before it answers:
    // one call takes them until a command is handed to the loop, so that a flood of commands
    // that need no turn (or whose turn must wait) does not keep that command waiting a turn of
    // the loop for each.
    static constexpr std::uint32_t cCommandsHandledPerCall = 1000;

    // `services` must outlive this object (null: none yet; the commands then raise
    // MissingControlCommandServices until some are installed).
    explicit ControlCommands(ControlCommandServices* services = nullptr);
    ControlCommands(const ControlCommands&) = delete;
    // Plugs in the services around this one (null: none); the caller keeps them alive.
    void SetCommandServices(ControlCommandServices* newServices);
    // Whether command services are installed.
    bool HasCommandServices() const;
    ControlCommands& operator=(const ControlCommands&) = delete;

    // Pending commands.
    // Takes commands from the listener queue when none is held, handles those that need no loop
    // turn (at most cCommandsHandledPerCall), and tells whether one waits for the loop. A command
    // from a datagram that needs a turn waits for one among NetworkCommandTurns first; one from
    // the persistent connection's stream, which only the relay writes, does not.
    bool IsPendingCommand();
    // An agent-log line of the command last taken from the listener queue (the one
    // GetPendingCommand hands out): written when that command is among the first
    // cNetworkCommandsLoggedPerMinute of its minute, otherwise counted.
    void LogNetworkCommandLine(std::string_view text);
    // The waiting command, which is then no longer waiting; an empty command when none waits.
    // Any command while unregistered forces a registration (the server is up again).
    ControlCommand GetPendingCommand();
    // The command just read waits for the loop: command polling is told of it.
    void NewMessageArrived();
    // Sends the listener configuration to the I/O-manager thread.
    void ListenForCommands();

    // Registration state.
    void Registered();
    void RunUnregistered(bool withoutFailure);
    void RelaySelected(const std::string& gatherUrl);
    bool IsUnregistered() const { return unregistered; }
    bool AllowGather() const { return allowGather; }
    void ClearAllowGather() { allowGather = false; }
    // The first reason stays until the request is consumed.
    void ForceRegister(RegisterOrRelaySelectReason reason);
    void ForceRelaySelect(RegisterOrRelaySelectReason reason);
    void ForceRelaySelectCommand() {
        ForceRelaySelect(RegisterOrRelaySelectReason::RelaySelectCommand);
    }
    bool IsForceRegister() const { return forceRegister; }
    bool IsForceRelaySelect() const { return forceRelaySelect; }
    RegisterOrRelaySelectReason GetRegistrationReason() const { return registrationReason; }
    RegisterOrRelaySelectReason GetRelaySelectReason() const { return relaySelectReason; }
    // Holds registration back until now + `interval`; a hold-back of five minutes or more is only
    // honoured once less than five minutes of it remain.
    void DelayReRegistration(TimeInterval interval);
    // `location` is not read. The out flags are only ever set, never cleared.
    bool NeedToRegister(const std::string& location, bool& relaySelectNeeded,
                        bool& delayAfterIPChange);
    bool NeedToRelaySelect(bool& delayAfterIPChange);
    // Refreshes the address list at most once a minute; returns the instant of the last counted
    // change.
    Instant IPChanged(Instant now);
    void InitIPAddressList() { IPChanged(Services().Now()); }
    const IPAddressListSpecialized& GetCurrentIPAddressList() const { return currentIPAddressList; }
    RetryTimer& GetRetryTimer();

    // Client reset and versions.
    void SetHardClientResetPending() { m_hardClientResetPending = true; }
    void SetSoftClientResetPending() { m_softClientResetPending = true; }
    void ClearClientResetPending() { m_hardClientResetPending = m_softClientResetPending = false; }
    bool GetClientResetPending() const {
        return m_hardClientResetPending || m_softClientResetPending;
    }
    bool GetHardClientResetPending() const { return m_hardClientResetPending; }
    // An empty text leaves the client version unchanged and resets the relay version to zero.
    void SetMinimumSupportedClient(const std::string& text);
    void SetMinimumSupportedRelay(const std::string& text);
    const WinVersion& MinimumSupportedClient() const { return minimumSupportedClient; }
    const WinVersion& MinimumSupportedRelay() const { return minimumSupportedRelay; }

    // Selected relay. `folder` is not read. Restores the selection time and the selected relay
    // saved for `gatherUrl`; returns whether a relay selection is needed now.
    bool InitLastRelaySelectTime(const std::string& folder, const std::string& gatherUrl);
    void SaveSelectedRelay(const std::string& gatherUrl);
    // False, with an empty entry, when nothing was saved for exactly `gatherUrl` or the saved
    // value cannot be read.
    bool LoadSelectedRelay(HostSelectorEntry& entry, const std::string& gatherUrl);
    // Forgets the selection; a new one is due at once.
    void ClearSelectedRelay();
    void SetAffilliatedTo(const std::string& affiliation) { s_affiliatedTo = affiliation; }
    bool IsPreferredRelay();

    // Connection events.
    bool GetConnectedToZELNetwork(AuthenticationHandler* authentication);
    // Going from not connected to connected triggers a connection event.
    void SetConnectedToZELNetwork(bool connected, AuthenticationHandler* authentication);
    bool GetConnectionTriggersEnabled();
    void TriggerConnectionEvent(AuthenticationHandler* authentication);
    // An IPv4-mapped IPv6 address is stored as the IPv4 address.
    void SetConnectedAddress(const std::string& text);
    IPAddressUnified GetConnectedAddress() const { return connectedAddress; }

protected:
    // The time on the clock of the command services.
    Instant CommandsNow() const { return Services().Now(); }

private:
    // Handles the command just read; the table of types that need no loop turn.
    void HandleReadCommand();
    // The command just read needs a turn of the loop.
    void NeedsATurn();
    // Hands the loop the newest command from a datagram that waits for a turn, when one may go.
    void TakeNetworkTurn();
    void TellCommandPolling();
    void MarkWaiting();
    void LogGatherHash();
    // Whether an IP change counts for a trigger whose last seen change was `lastSeen`; updates it
    // and sets `delayAfterIPChange` when the change asks for a delay.
    bool TakeIPChange(Instant now, std::optional<Instant>& lastSeen, bool& delayAfterIPChange);
    // Whether the adapter address of the stored wake-on-LAN text is still one of ours.
    bool AdapterAddressStillOurs();
    bool AffiliationIsPreferred();
    bool ManualRelayIsPreferred();
    void LogListenerConfiguration(UIListenConfigData& config);
    // The installed services; throws MissingControlCommandServices when there are none.
    ControlCommandServices& Services() const;

    ControlCommandServices* services;

    bool haveCommand = false;
    ControlCommand command;
    // Whether the lines of `command` are written; the commands of the minute, and the lines not
    // written.
    bool commandLogged = true;
    MinuteCount networkCommands;
    DropTally unloggedLines;
    // The commands from datagrams that wait for a turn, and those a newer one replaced.
    NetworkCommandTurns networkTurns;
    DropTally replacedCommands;
    bool forceRegister = false;
    bool forceRelaySelect = false;
    RegisterOrRelaySelectReason registrationReason = RegisterOrRelaySelectReason::NoReasonSpecified;
    RegisterOrRelaySelectReason relaySelectReason = RegisterOrRelaySelectReason::NoReasonSpecified;
    bool unregistered = false;
    bool allowGather = false;
    Instant lastRegisteredTime = Instant::Jan_1_1970_GMT();
    Instant lastTriedToRegisterTime = Instant::Jan_1_1970_GMT();
    Instant lastRelaySelectedTime = Instant::Jan_1_1970_GMT();
    Instant delayUntil = Instant::Jan_1_1970_GMT();
    TimeInterval clockShiftGrace = TimeInterval::Minute() * 5;
    Instant lastIPCheckTime = Instant::Jan_1_1970_GMT();
    Instant lastChanged = Instant::First();
    IPAddressListSpecialized currentIPAddressList;
    bool m_hardClientResetPending = false;
    bool m_softClientResetPending = false;
    WinVersion minimumSupportedClient;
    WinVersion minimumSupportedRelay;
    std::string s_affiliatedTo;
    bool connectedToNetwork = true;
    IPAddressUnified connectedAddress;

    // The last-now and last-changed instants of NeedToRegister and NeedToRelaySelect, set on the
    // first call of each.
    std::optional<Instant> registerLastNow, registerLastChanged;
    std::optional<Instant> relaySelectLastNow, relaySelectLastChanged;

    // The relay-selection retry timer and the option values it was last built with.
    std::unique_ptr<RetryTimer> retryTimer;
    std::uint32_t retryMin = 0, retryMax = 0, retryInterval = 0;
    Instant retryOptionsReadAt;
};
