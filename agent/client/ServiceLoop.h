// The service loop: the body of the agent's service run between start-up and stop. One pass
// announces changes to the companion agent, tracks the console user, clock and power state,
// reconfigures and resumes the workers, serves the compliance interface and server-pushed queries,
// re-registers, polls for commands, gathers, evaluates, reports, runs actions, dispatches the
// pending control command and feeds the power history. Main thread only.
#pragma once

#include "agent/client/LoopFailures.h"
#include "agent/control/commands/ControlCommand.h"
#include "foundation/core/time/Instant.h"

#include <string>

class AuthenticationHandler;
class A2AServer;
class BackgroundWorker;
class ClientBusyTracker;
class ClientMeasureLogger;
class PowerHistory;
class Site;
class UploadManager;

// What the start-up hands the loop, and the loop's state across passes. The start-up owns the
// objects pointed at; they outlive the loop.
struct ServiceLoopObjects {
    AuthenticationHandler* authentication = nullptr;
    // The upload worker (null: none); `uploadWorker` is the same object seen as a worker (null:
    // the loop takes `uploadManager`).
    UploadManager* uploadManager = nullptr;
    BackgroundWorker* uploadWorker = nullptr;
    // The fast-evaluation and HTTPS server workers (null: none).
    BackgroundWorker* fastEvaluationWorker = nullptr;
    BackgroundWorker* httpServerWorker = nullptr;
    ClientMeasureLogger* measureLogger = nullptr;
    bool measuring = false;
    // The driver's busy tracker.
    ClientBusyTracker* busyTracker = nullptr;
    PowerHistory* powerHistory = nullptr;
    std::string lastComputerName;
    // The instant of the last IP-address change the start-up saw.
    Instant firstIPChange;
    const Site* actionSite = nullptr;
    // The action site's URL and gather folder, as registration is given them.
    std::string actionSiteUrl;
    std::string actionSiteFolder;
    // The URLs last given to the upload worker and to the fast-evaluation worker.
    std::string uploadRelayUrl;
    std::string reportUrl;
    std::string baseRelayUrl;

    // Kept by the loop across passes.
    bool seedNotificationsSent = false;
    // The command handled last; the evaluation step reads and resets it.
    ControlCommand cycleCommand;
    // Set by the evaluation step at the end of an undisturbed cycle; taken by the next pass.
    bool enterPowerSave = false;
    // The failures of the passes, and the waits after them.
    LoopFailures failures;
    // A step failed since the storage folders were last looked at: the next pass looks at all.
    bool stepFailed = false;
};

// Runs passes until a stop is requested (or a pass records stop reason 4, 5 or 6). Each pass first
// makes again the agent's folders that are gone. A failure of the content steps (or of making the
// folders) is logged once and ends that pass's content work; a pass that fails a way already
// logged waits before the next (LoopFailures). Exceptions outside the content steps leave the
// loop for the driver's outermost handling.
void ServiceLoop(ServiceLoopObjects& objects);
