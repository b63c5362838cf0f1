// TarnelContext: the inspector context of every evaluation of the agent. It is the evaluation
// context, paced and stopped by its own timing port whose helper is the agent's control manager,
// and it offers the inspectors every interface of the agent: the current action, the message
// being evaluated, the yield and trickle callbacks, the system data, the relay selected, the
// content messages, the pending restarts, client authentication, the registered wake-on-LAN
// adapter, the power history, the upload status, the evaluation manager's statistics,
// transcoding, character sets, the banned plug-ins, the companion agent, the cloud instance data
// and the deployment and registration state. Each forwards to the process-wide service that owns
// the state; what lies above the evaluation layer is reached through TarnelServices (the
// companion agent through the view ClientA2AContext is given).
//
// As in the query tools' context, the port is held rather than inherited: EvalContext is itself an
// InspectorInterrupter, and a second InspectorInterrupter base would make the engine's cross-cast
// from the context to its interrupter ambiguous, so that evaluations would never be interrupted.
#pragma once

#include "agent/eval/context/ClientA2AContext.h"
#include "agent/eval/context/ClientCloudContext.h"
#include "agent/eval/context/ClientInspectorStatusContext.h"
#include "agent/eval/context/EvalContext.h"
#include "agent/eval/evaluator/TimingInspectorInterrupterPort.h"
#include "agent/net/ClientWakeOnLanContext.h"
#include "agent/settings/encodings/ClientTranscodeContext.h"
#include "agent/settings/power/ClientPowerHistoryContext.h"
#include "relevance/engine/contexts/AuthenticationContext.h"
#include "relevance/engine/contexts/InspectorAnalysisContext.h"
#include "relevance/engine/contexts/InspectorCharacterSetContext.h"
#include "relevance/engine/contexts/InspectorDeploymentContext.h"
#include "relevance/engine/contexts/InspectorDravinContext.h"
#include "relevance/engine/contexts/InspectorEvaluationManagerContext.h"
#include "relevance/engine/contexts/InspectorPluginBlackListContext.h"
#include "relevance/engine/contexts/InspectorSystemContext.h"
#include "relevance/engine/contexts/InspectorYieldContext.h"
#include "relevance/engine/contexts/PendingRestartInspectorContext.h"
#include "relevance/engine/registry/InspectorActionContext.h"
#include "relevance/inspectors/relays/HostSelectorInspectorContext.h"

// Holds the timing port so that it is built before the EvalContext base that refers to it.
class TarnelTimingPortHolder {
protected:
    TarnelTimingPortHolder(TimingInspectorInterrupterPortHelper& helper, InterrupterClock& clock)
        : timingPort(helper, clock) {}

    TimingInspectorInterrupterPort timingPort;
};

// The relay that relay selection chose last.
class ZELAgentHostSelectorContext : public HostSelectorInspectorContext {
public:
    const HostSelectorEntry& SelectedHost() const override;
};

// The pending restarts as the action scripts keep them.
class ClientPendingRestartContext : public PendingRestartInspectorContext {
public:
    bool IsAnyRestartPending() const override;
    bool IsRestartPending(const UStringRef<UTF8>& name) const override;
    // An index past the end raises NoSuchObject.
    AutoUString<UTF8> GetPendingRestartName(std::uint32_t index) const override;
};

// Client authentication as the agent's certificate enrolment keeps it.
class ClientAuthenticationContext : public AuthenticationContext {
public:
    bool IsAuthenticating() const override;
    bool HasCertificate() const override;
    // The fields of a duplicate of the agent's certificate, which is freed again on every way
    // out; a failure to read them passes on.
    InspectorCertificateData GetAuthenticationCertificate() const override;
};

class TarnelContext : private TarnelTimingPortHolder,
                      public EvalContext,
                      public InspectorActionContext,
                      public InspectorAnalysisContext,
                      public InspectorYieldContext,
                      public InspectorSystemContext,
                      public ZELAgentHostSelectorContext,
                      public InspectorDravinContext,
                      public ClientPendingRestartContext,
                      public ClientAuthenticationContext,
                      public ClientWakeOnLanContext,
                      public ClientPowerHistoryContext,
                      public ClientInspectorStatusContext,
                      public InspectorEvaluationManagerContext,
                      public ClientTranscodeContext,
                      public InspectorCharacterSetContext,
                      public InspectorPluginBlackListContext,
                      public ClientA2AContext,
                      public ClientCloudContext,
                      public InspectorDeploymentContext {
public:
    // `helper` (the agent's control manager) sleeps, tells of stop requests and raises what
    // must end an evaluation; it must outlive the context. The context becomes the one the
    // advice list's readers evaluate in.
    explicit TarnelContext(TimingInspectorInterrupterPortHelper& helper,
                           InterrupterClock& clock = InterrupterClock::System());
    ~TarnelContext() override;
    TarnelContext(const TarnelContext&) = delete;
    TarnelContext& operator=(const TarnelContext&) = delete;

    TimingInspectorInterrupterPort& TimingPort() { return timingPort; }
    const TimingInspectorInterrupterPort& TimingPort() const { return timingPort; }

    // The running action's data; false when no action is active.
    bool GetCurrentActionData(InspectorActionData& data) const override;
    // The action being evaluated, and any action by id.
    bool GetEvaluatedActionData(InspectorActionData& data) const override;
    bool GetActionDataById(std::uint64_t id, InspectorActionData& data,
                           void (*check)()) const override;
    // The agent's deployment and registration state.
    void GetDeploymentData(InspectorDeploymentData* data) const override;
};

// The yield callbacks of the agent's context, reached through YieldTimeSlice() and Trickle():
// on a context whose interrupter is a timing port, the first sleeps the port's yield sleep, the
// second the port's slow-trickle sleep, and that only while the port's trickle flag is set and
// the process table wants trickling. Nothing happens for another context.
void YieldTimeSliceLocal(const InspectorContext* context);
void TrickleLocal(const InspectorContext* context);
