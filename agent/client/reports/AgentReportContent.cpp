// The agent's report services: the subscribed sites and the stored notations of their content
// files, the advice pool, the action manager's walk before a report, the action analyses, the
// content reader, the property manager, the evaluation manager and the CPU budget.
#include "agent/client/reports/AgentReportServices.h"

#include "agent/actions/ActionManager.h"
#include "agent/control/ClientBusyTracker.h"
#include "agent/control/evaluation/EvaluationManager.h"
#include "agent/eval/evaluator/ClientCpuBudget.h"
#include "agent/reports/analyses/ActionAnalyses.h"
#include "agent/sites/advice/AdvicePool.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/notation/NotationStore.h"
#include "foundation/io/measurelog/ClientMeasureLogger.h"

std::vector<ReportedSite*> AgentReportServices::Sites() {
    return sites.Sites();
}

ReportedSite* AgentReportServices::ActionSite() {
    return sites.ActionSite();
}

ReportedSite* AgentReportServices::SiteOf(const MessageFileOwner& owner) {
    return sites.SiteOf(owner);
}

// The records of the file's notation store, index 0 to its count; a store opened here is closed
// again.
std::vector<Notation> AgentReportServices::StoredNotations(MessageFile& file) {
    const bool wasOpen = file.HasNotationFile();
    std::vector<Notation> notations;
    if (auto* store = dynamic_cast<StoredNotationFile*>(&file.GetNotationFile())) {
        notations.resize(store->Count());
        for (std::uint32_t index = 0; index < store->Count(); ++index)
            store->Read(notations[index], index);
    }
    if (!wasOpen) file.DeleteNotationFile(false);
    return notations;
}

bool AgentReportServices::MergeInProgress() {
    return AdvicePool::The().MergeInProgress();
}

std::uint64_t AgentReportServices::EvaluationPassesBegun() {
    return AdvicePool::The().PassesBegun();
}

std::uint64_t AgentReportServices::LastFinishedEvaluationPass() {
    return AdvicePool::The().LastFinishedPass();
}

// What is stale by now, not every cache.
void AgentReportServices::ClearCaches() {
    AdvicePool::The().ClearCaches(false);
}

void AgentReportServices::PrepareForReport(MeasureLogger* log, AuthenticationHandler& auth) {
    auto* logger = dynamic_cast<ClientMeasureLogger*>(log);
    if (logger == nullptr) throw NoReportMeasureLog();
    if (busyTracker == nullptr) throw NoReportBusyTracker();
    ActionManager::The().PrepareForReport(*logger, auth, *busyTracker);
}

bool AgentReportServices::ActionActive() {
    return ActionManager::The().IsActiveAction();
}

void AgentReportServices::ResampleActionAnalysis(bool force) {
    ::ResampleActionAnalysis(force);
}

MessageContentKind AgentReportServices::ReadContentKind(MessageLocation& location) {
    return ReadMessageContentKind(location);
}

bool AgentReportServices::PrepareToEvaluateProperties(Instant now, bool compatible) {
    return PrepareToEvaluateReportProperties(now, compatible);
}

void AgentReportServices::EvaluateProperties(bool evaluateAll, ReportFile& report,
                                             std::uint32_t first, std::uint32_t second) {
    EvaluateReportProperties(*this, evaluateAll, report, first, second);
}

void AgentReportServices::UpdateReported() {
    UpdateReportedProperties();
}

void AgentReportServices::SetLastReportTime(Instant time) {
    EvaluationManager::The().SetLastReportTime(time);
}

void AgentReportServices::BalanceCpu() {
    ClientCpuBudget::The().Balance();
}
