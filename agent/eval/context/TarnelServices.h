// TarnelServices: what the agent's inspector context asks of the parts of the agent that lie
// above the evaluation layer: the action manager, the retrieved properties, the process table,
// the evaluation manager's statistics, the pending restarts, the client authentication, the
// registered wake-on-LAN adapter, the banned prefetch plug-ins, the driver's system data and the
// control manager's stop request and cloud-data refresh flag. The agent installs its own at
// start-up, before anything evaluates in its context; the start-up check requires them. Reached
// while none are installed, the context raises MissingTarnelServices.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/time/Instant.h"
#include "foundation/core/time/TimeInterval.h"
#include "foundation/io/cryptoseam/AutoX509.h"
#include "foundation/text/strings/CopiedUString.h"

#include <cstdint>
#include <list>
#include <string>
#include <vector>

struct InspectorActionData;
struct InspectorDeploymentData;
struct InspectorDravinData;
struct InspectorSystemData;

// The agent's inspector context was asked for what its services answer while none are installed.
class MissingTarnelServices : public DebuggableException {};

class TarnelServices {
public:
    virtual ~TarnelServices() = default;

    // The running action's data; false when no action is active.
    virtual bool GetCurrentActionData(InspectorActionData&) = 0;
    // The data of the action whose relevance is being evaluated (also while its companion
    // analysis is), and of any action by id; false when there is none. `progress` (may be null)
    // is called now and then during a long search.
    virtual bool GetEvaluatedActionData(InspectorActionData&) = 0;
    virtual bool GetActionDataById(std::uint64_t id, InspectorActionData& data,
                                   void (*progress)()) = 0;
    // The content message whose retrieved properties are being evaluated; false when none.
    virtual bool GetCurrentAnalysisProperties(InspectorDravinData*) = 0;
    // The process table's answer whether a trickle program runs.
    virtual bool TrickleWanted() = 0;

    // The evaluation manager's cycle statistics and upstream times.
    virtual TimeInterval MaxCycleTime() = 0;
    virtual TimeInterval AvgCycleTime() = 0;
    // Its 13 accumulated evaluation times.
    virtual const TimeInterval* EvaluationTimeIntervals() = 0;
    virtual Instant LastCommandTime() = 0;
    virtual Instant LastReportTime() = 0;

    // The pending restarts: whether any is pending, and the names of the named ones in order.
    virtual bool IsAnyRestartPending() = 0;
    virtual std::vector<std::string> PendingRestartNames() = 0;

    // Client authentication: the agent's flag, whether it holds key and certificate, and an
    // owned duplicate of its certificate (a new empty certificate when it holds none).
    virtual bool IsAuthenticating() = 0;
    virtual bool HasCertificate() = 0;
    virtual AutoX509 AuthenticationCertificate() = 0;

    // The adapter text registration stored at the last registration; empty when none.
    virtual std::string WakeOnLanAdapterText() = 0;

    // Replaces `plugins` with the prefetch plug-ins banned in this run.
    virtual void GetBlackListedPlugins(std::list<CopiedUString<UTF8>>& plugins) = 0;

    // The deployment and registration state; the record stays as it came when nothing is known.
    virtual void GetDeploymentData(InspectorDeploymentData*) = 0;

    // The driver's system data for inspectors: fills `data` and answers true; false for null.
    virtual bool GetInspectorSystemData(InspectorSystemData*) = 0;

    // The control manager's: whether a stop of the agent has been requested, and the flag that
    // tells the cloud inspectors to fetch their data again, with its clearing.
    virtual bool GetStopRequest() = 0;
    virtual bool GetCloudDataRefresh() = 0;
    virtual void ClearCloudDataRefresh() = 0;

    // Installs the agent's services (null: none); the caller keeps them alive.
    static void Install(TarnelServices* services);
    static bool IsInstalled();
    // The installed services; MissingTarnelServices when none are.
    static TarnelServices& Current();
};
