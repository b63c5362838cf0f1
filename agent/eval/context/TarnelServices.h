// TarnelServices: what the agent's inspector context asks of the parts of the agent that lie
// above the evaluation layer: the action manager, the retrieved properties, the process table,
// the evaluation manager's statistics, the pending restarts, the client authentication, the
// registered wake-on-LAN adapter, the banned prefetch plug-ins, the driver's system data and the
// control manager's stop request and cloud-data refresh flag. The agent installs its own at
// start-up; until then, and in programs without those parts, every answer is "nothing
// available": no action, no analysis, no trickling, nothing measured, no restart pending, no
// authentication and an empty certificate, no adapter, no banned plug-in, no system data, no
// stop and no refresh.
#pragma once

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

class TarnelServices {
public:
    virtual ~TarnelServices() = default;

    // The running action's data; false when no action is active.
    virtual bool GetCurrentActionData(InspectorActionData&) { return false; }
    // The data of the action whose relevance is being evaluated (also while its companion
    // analysis is), and of any action by id; false when there is none. `progress` (may be null)
    // is called now and then during a long search.
    virtual bool GetEvaluatedActionData(InspectorActionData&) { return false; }
    virtual bool GetActionDataById(std::uint64_t /*id*/, InspectorActionData&,
                                   void (* /*progress*/)()) {
        return false;
    }
    // The content message whose retrieved properties are being evaluated; false when none.
    virtual bool GetCurrentAnalysisProperties(InspectorDravinData*) { return false; }
    // The process table's answer whether a trickle program runs.
    virtual bool TrickleWanted() { return false; }

    // The evaluation manager's cycle statistics and upstream times.
    virtual TimeInterval MaxCycleTime() { return TimeInterval(); }
    virtual TimeInterval AvgCycleTime() { return TimeInterval(); }
    // Its 13 accumulated evaluation times; all 0 by default.
    virtual const TimeInterval* EvaluationTimeIntervals();
    virtual Instant LastCommandTime() { return Instant(); }
    virtual Instant LastReportTime() { return Instant(); }

    // The pending restarts: whether any is pending, and the names of the named ones in order.
    virtual bool IsAnyRestartPending() { return false; }
    virtual std::vector<std::string> PendingRestartNames() { return {}; }

    // Client authentication: the agent's flag, whether it holds key and certificate, and an
    // owned duplicate of its certificate (a new empty certificate when it holds none).
    virtual bool IsAuthenticating() { return false; }
    virtual bool HasCertificate() { return false; }
    virtual AutoX509 AuthenticationCertificate();

    // The adapter text registration stored at the last registration; empty when none.
    virtual std::string WakeOnLanAdapterText() { return {}; }

    // Replaces `plugins` with the prefetch plug-ins banned in this run.
    virtual void GetBlackListedPlugins(std::list<CopiedUString<UTF8>>& plugins) { plugins.clear(); }

    // The deployment and registration state; the record stays as it came when nothing is known.
    virtual void GetDeploymentData(InspectorDeploymentData*) {}

    // The driver's system data for inspectors: fills `data` and answers true; false for null.
    virtual bool GetInspectorSystemData(InspectorSystemData*) { return false; }

    // The control manager's: whether a stop of the agent has been requested, and the flag that
    // tells the cloud inspectors to fetch their data again, with its clearing.
    virtual bool GetStopRequest() { return false; }
    virtual bool GetCloudDataRefresh() { return false; }
    virtual void ClearCloudDataRefresh() {}

    // Installs the agent's services (null: the defaults); the caller keeps them alive.
    static void Install(TarnelServices* services);
    static TarnelServices& Current();
};
