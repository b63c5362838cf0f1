// The control manager's gather requests and whether gathering is allowed.
#include "agent/client/AgentLoopServices.h"

#include "agent/control/ControlManager.h"

namespace {

bool& GatherFlag(GatherRequest request) {
    ControlManager& control = ControlManager::The();
    switch (request) {
    case GatherRequest::All:
        return control.gatherAllPending;
    case GatherRequest::Action:
        return control.gatherActionPending;
    case GatherRequest::Mailbox:
        return control.gatherMailboxPending;
    case GatherRequest::Selected:
        break;
    }
    return control.gatherSelectedPending;
}

class AgentGatherRequests final : public GatherRequests {
public:
    bool AllowGather() override { return ControlManager::The().AllowGather(); }
    void ClearAllowGather() override { ControlManager::The().ClearAllowGather(); }
    bool GetGatherRequest(GatherRequest request) override { return GatherFlag(request); }
    void SetGatherRequest(GatherRequest request) override { GatherFlag(request) = true; }
    void ClearGatherRequests() override {
        for (GatherRequest request : {GatherRequest::All, GatherRequest::Action,
                                      GatherRequest::Mailbox, GatherRequest::Selected})
            GatherFlag(request) = false;
    }
};

} // namespace

std::unique_ptr<GatherRequests> MakeAgentGatherRequests() {
    return std::make_unique<AgentGatherRequests>();
}
