// The single steps of the service loop and of the start-up: gathering, evaluation with its
// end-of-cycle work, actions, the quiet-mode wait, the client reset and the recovery of the action
// that was running when the agent last stopped. Each takes the loop's services it works through
// (the whole set where it needs many of them). Main thread only.
#pragma once

#include "agent/client/LoopServices.h"
#include "agent/control/commands/ControlCommand.h"

#include <string>

class AuthenticationHandler;
class ClientBusyTracker;
class ClientMeasureLogger;
class Site;
class BackgroundWorker;

// The loop's workers (each null: none), which the evaluation step pauses when their settings
// changed; the loop resumes them.
struct LoopWorkers {
    BackgroundWorker* upload = nullptr;
    BackgroundWorker* fastEvaluation = nullptr;
    BackgroundWorker* httpServer = nullptr;
};

// Runs the gather the control manager's requests ask for (none while gathering is not allowed)
// and clears the requests; true when a stop is requested.
bool ProcessGather(LoopClock& clock, GatherRequests& requests, LoopGathers& gathers,
                   AuthenticationHandler& authentication);

// One evaluation slice (the agent sleeps in here when there is nothing to evaluate) and, at the
// end of a cycle or while there is no content at all, the end-of-cycle work: the report the cycle
// command asks for and the refresh of the run-time controls. True when the loop must stop (stop
// reason 4 is recorded here when the action site has gone).
bool ProcessEvaluation(const LoopServices& services, ControlCommand& cycleCommand,
                       AuthenticationHandler& authentication, const LoopWorkers& workers,
                       ClientMeasureLogger& measureLogger, bool& measuring, bool& enterPowerSave,
                       const Site*& actionSite, ClientBusyTracker& busy);

// The download manager's turn, then the action manager's and the offers' work.
void ProcessActions(const LoopServices& services, ClientMeasureLogger& measureLogger,
                    AuthenticationHandler& authentication, const std::string& actionSiteUrl,
                    ClientBusyTracker& busy);

// Holds the main thread while the configured quiet window lasts (a stop request ends it early).
// An invalid start time or duration means no quiet mode. The upload worker (null: none) is paused
// for the window and left paused: the loop resumes it.
void HandleQuietMode(const LoopServices& services, BackgroundWorker* uploadWorker,
                     ClientBusyTracker& busy);

// Resets the client's content, report state and settings (relay settings too for a hard reset)
// and re-creates the action site; false when it cannot be re-created.
bool ResetClient(const LoopServices& services, ClientMeasureLogger& measureLogger,
                 ClientBusyTracker& busy);
void ResetSettings(ClientResetServices& reset, RegistrationRequests& registration, bool hard);

// Marks the action that was running when the agent last stopped as ended (completed when its
// stored reason says it finished) and restores the action manager's start-up state.
void InitializeActionsOnStartup(ActionRecovery& recovery);
