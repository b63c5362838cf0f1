// The control manager's services over the agent's managers: the evaluation manager's time charges
// and saved states, the user-interface channel's queues and child-UI activity, the fast-query
// manager's work, the evaluation-speed check, the sites it saves, the CPU budget, the full-report
// request, the debug log and the real clock.
#include "agent/client/AgentServices.h"

#include "agent/client/AgentUICheck.h"
#include "agent/client/ClientDebugMessages.h"
#include "agent/control/ControlServices.h"
#include "agent/control/evaluation/EvaluationManager.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/eval/evaluator/ClientCpuBudget.h"
#include "agent/eval/fastquery/FastEvaluationManager.h"
#include "agent/main/loop/SkipForChildUI.h"
#include "agent/reports/ReportManager.h"
#include "agent/settings/options/SettingValueReaders.h"
#include "agent/sites/Site.h"
#include "agent/ui/UIMain.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/threads/WakeSignal.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// One subscribed site as the control manager saves it.
class ChangedAgentSite final : public ChangedSiteView {
public:
    explicit ChangedAgentSite(Site& site) : site(site) {}
    std::string Name() const override { return UTF8ToStd(site.Name()); }
    bool IsChanged() const override { return site.m_changed; }
    void Save(std::uint32_t computerId) override { site.Save(std::uint64_t{computerId}); }

private:
    Site& site;
};

class AgentControlServices final : public ControlServices {
public:
    int StartEvaluationTimeInterval(int kind) override {
        // Kinds are 0 to 12; a negative one is out of range like 13 and changes nothing.
        const unsigned long asked =
            kind < 0 ? EvaluationManager::intervalKinds : static_cast<unsigned long>(kind);
        return static_cast<int>(EvaluationManager::The().StartEvaluationTimeInterval(asked));
    }
    void SaveEvaluationStates() override { EvaluationManager::The().SaveEvaluationStates(); }

    bool HasChildUIActive() override { return ::HasChildUIActive(); }
    bool PeekPendingUIMainCommand() override { return ::PeekPendingUIMainCommand(); }
    // Only a notice that the worker will take when the sleep ends: it runs, or a power save
    // holds it, which the end of the sleep resumes. One that waits for a worker paused otherwise,
    // or for none, would end every sleep until the worker runs.
    bool PeekPendingFastQMessage() override {
        return ::PeekPendingFastQMessage() && FastEvaluationManager::IsInitialized() &&
               (!FastEvaluationManager::The().IsPaused() || PowerSaveHoldsFastQueryWorker());
    }
    bool IsFastQueryBusy() override {
        return FastEvaluationManager::IsInitialized() &&
               FastEvaluationManager::The().WorkInProcessing() > 0;
    }

    void ClientUICheck() override { AgentClientUICheck(); }
    // When the child user interface stops hurrying the agent, every throttle starts afresh.
    void ResetAllSkipForChildUI() override { SkipForChildUI::ResetAll(); }

    bool ReadAccelerateForPendingMessage() override {
        bool accelerate = false;
        GetSettingValueBoolean(U8("_ZELClient_Resource_AccelerateForPendingMessage"), accelerate,
                               false);
        return accelerate;
    }

    std::vector<ChangedSiteView*> Sites() override {
        views.clear();
        std::vector<ChangedSiteView*> sites;
        for (Site* site = Site::m_list; site != nullptr; site = site->Next()) {
            views.push_back(std::make_unique<ChangedAgentSite>(*site));
            sites.push_back(views.back().get());
        }
        return sites;
    }
    std::uint32_t ComputerId() override {
        return static_cast<std::uint32_t>(OptionsManager::The().ComputerId());
    }
    void BalanceCpuBudget() override { ClientCpuBudget::The().Balance(); }
    void SetFullReportNeeded(bool) override { ReportManager::The().SetRefreshPending(); }

    void DebugMessage(std::string_view text, std::string_view value) override {
        ClientDebug::Message(std::string(text) + std::string(value));
    }
    void MilliSecondSleep(std::uint32_t milliseconds) override {
        ControlMilliSecondSleep(milliseconds);
    }
    void MilliSecondSleepOrWake(std::uint32_t milliseconds, WakeSignal& wake) override {
        wake.WaitForUntakenRaising(milliseconds);
    }

private:
    std::vector<std::unique_ptr<ChangedAgentSite>> views;
};

} // namespace

std::unique_ptr<ControlServices> MakeAgentControlServices() {
    return std::make_unique<AgentControlServices>();
}
