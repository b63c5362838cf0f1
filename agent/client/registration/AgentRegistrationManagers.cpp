// What registration tells the managers around it: the action manager (its action site's URL,
// its evaluation context and the news of a registration, which frees the actions that waited on
// one), the report manager (the refreshes the server asks for and the retry gate of failed
// reports), the gather manager (the mailbox site) and the evaluation manager (a relay selection
// disturbs its cycle).
#include "agent/client/registration/AgentRegistrationServices.h"

#include "agent/actions/ActionManager.h"
#include "agent/client/AgentServices.h"
#include "agent/control/evaluation/EvaluationManager.h"
#include "agent/control/gather/GatherManager.h"
#include "agent/reports/ReportManager.h"
#include "agent/sites/Site.h"
#include "foundation/core/textview/StdTextViews.h"

std::optional<std::string> AgentRegistrationServices::ActionSiteUrl() {
    const Site* site = ActionManager::The().GetActionSite();
    if (site == nullptr) return std::nullopt;
    return UTF8ToStd(site->SiteLocatorText());
}

bool AgentRegistrationServices::EvaluateRelevanceAsString(std::string_view expression,
                                                          std::string& out) {
    return EvaluateRelevanceInAgentContext(expression, out);
}

void AgentRegistrationServices::NotifyRegistrationSuccess() {
    ActionManager::The().RelevantActions().NotifyRegistrationSuccess();
}

void AgentRegistrationServices::ResetLastReportFailureTime() {
    ReportManager::The().ResetLastReportFailureTime();
}

void AgentRegistrationServices::SetRefreshPending() {
    ReportManager::The().SetRefreshPending();
}

void AgentRegistrationServices::SetPartialRefresh(std::uint32_t sequence) {
    ReportManager::The().SetPartialRefresh(sequence);
}

void AgentRegistrationServices::CreateMailbox() {
    GatherManager::The().CreateMailbox();
}

void AgentRegistrationServices::SetEvaluationCycleFlag() {
    EvaluationManager::The().m_cycleDisturbed = true;
}
