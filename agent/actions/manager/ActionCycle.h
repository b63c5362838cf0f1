// ActionCycle: what the action manager's pass of the service loop (ActionManager::DoWork)
// reaches beyond the manager's own records, as one seam the agent installs at start-up: the
// clock, the console users, the agent's stop request, the restart settings and the shutdown
// program, the report to send before a restart, the self-service offers and the user-interface
// items that belong to other parts of the agent. Tests put a double in its place.
#pragma once

#include "foundation/core/time/Instant.h"

#include <cstdint>
#include <string>

class AuthenticationHandler;
class ClientBusyTracker;
class ClientMeasureLogger;
class ConstraintServices;
class MessageLocation;
class UIData;

// The restart or shutdown the agent asks the system for: the command line as it is logged, and
// what it says.
struct ShutdownRequest {
    std::string commandLine;
    bool restart = true;
    std::uint32_t delaySeconds = 60;
    // The text the users are shown, as in the agent log.
    std::string text;
};

class ActionCycleServices {
public:
    virtual ~ActionCycleServices() = default;

    virtual Instant Now() = 0;
    virtual bool ConsoleUserPresent() = 0;
    virtual bool StopRequested() = 0;
    // The number of forced restart attempts after which the agent gives up.
    virtual std::uint32_t RestartTimeoutMinutes() = 0;
    // A restart was attempted (kept across the restart itself).
    virtual void SetRestartAttempted() = 0;
    virtual void SaveChangedSites() = 0;
    // While the restart-only state is on, the service loop does not sleep.
    virtual void SetBypassSleep(bool bypass) = 0;
    // Whether the last report before a restart is left out
    // ("_ZELClient_ActionManager_SkipFinalRestartReport").
    virtual bool SkipFinalRestartReport() = 0;
    // Forces a report and sends it now.
    virtual void SendReportNow(ClientMeasureLogger& logger, AuthenticationHandler& handler,
                               ClientBusyTracker& busy) = 0;
    // The user interface forgets the restart command it was told about.
    virtual void ClearUIRestartCommand() = 0;
    // Runs the system's shutdown program.
    virtual void RunShutdown(const ShutdownRequest& request) = 0;
    // Whether an action that failed for a hash mismatch is tried again
    // ("_ZELClient_Download_RetryHashMismatch").
    virtual bool RetryHashMismatch() = 0;
    // What the cached constraint of a relevant action is tested against.
    virtual ConstraintServices& Constraints() = 0;
    // The user accepted the offer at `index`.
    virtual void OfferAccepted(MessageLocation& location, std::uint32_t index) = 0;
    // After an action ended: the evaluation manager hears of it, and the agent restarts itself
    // when the crypto mode or the masthead's transcoding settings changed.
    virtual void ActionCompleted() = 0;
    // The user-interface items the action manager hands on (remind times, activity events);
    // false for an item nobody takes.
    virtual bool HandOnUIItem(UIData& item) = 0;
    // A user interface asked for the page `href` on the tab `tabID`: the page is made and sent to
    // the channel `ordinal`. Throws when the page cannot be made.
    virtual void MakePageAvailable(const std::string& href, const std::string& tabID,
                                   std::uint32_t ordinal) = 0;

    // While a child user interface drives the agent hard, the walk may skip actions: whether the
    // control manager asks to hurry, and the "action" throttle's answer and reset.
    virtual bool AccelerateForUI() = 0;
    virtual bool SkipForChildUI() = 0;
    virtual void ResetSkipForChildUI() = 0;

    // What decides the agent's restart after an action: the crypto library's FIPS state against
    // the desired mode, and the mark that the masthead's transcoding settings changed.
    virtual bool InDesiredFipsMode() = 0;
    virtual bool DesiredFipsMode() = 0;
    virtual bool TranscodeRestartNeeded() = 0;
    virtual void ClearTranscodeRestartNeeded() = 0;
    // Restarts the agent process: true once the agent has been asked to stop for it.
    virtual bool RestartAgent() = 0;
    // The agent stops because its crypto set-up cannot be brought to the desired FIPS mode.
    virtual void StopForFipsFailure() = 0;

    // The installed services; DoWork throws std::logic_error while none is.
    static ActionCycleServices& Current();
    static void Install(ActionCycleServices* services);
    static bool IsInstalled();
};

// The shutdown program's command line for the restart-only state: "/usr/sbin/shutdown -y -g"
// with the delay (`delaySeconds` when `useDelay` and above 60, else 60), "-i 5 " for a shutdown
// or "-i 6 " for a restart, then `text` between double quotes.
ShutdownRequest MakeShutdownRequest(bool shutdown, bool useDelay, std::uint32_t delaySeconds,
                                    const std::string& text);
