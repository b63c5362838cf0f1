// Doubles for the action manager's tests of taking actions and of its cycle: the services of
// TakeAction, recording what it asks, and a running action's view of the world that does nothing.
#pragma once

#include "agent/actions/fields/ActionData.h"
#include "agent/actions/manager/TakingAnAction.h"
#include "agent/actions/restarts/tests/PendingRestartStorage.h"
#include "agent/actions/running/ActiveAction.h"
#include "agent/actions/running/RunningActionServices.h"
#include "agent/ui/UIData.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ManagerTesting {

// Records what TakeAction asks of the world; the evaluation is a function the test sets.
struct RecordingTakeServices : TakeActionServices {
    bool EvaluateAction(TakeEvaluation& evaluation) override {
        ++evaluations;
        return evaluate ? evaluate(evaluation) : true;
    }
    bool EvaluateGroup(TakeEvaluation&, GroupOutcome&) override { return false; }
    bool ActionFileSignatureValid(const MessageLocation&) override {
        ++signatureChecks;
        return signatureValid;
    }
    bool ConsoleUserPresent() override { return consoleUser; }
    bool IsLockedSite(const Site&) override { return lockedSite; }
    bool EmptyDownloadFolder(const Site&) override { return emptyFolder; }
    bool MoveDownloads(std::uint64_t, const Site&) override { return moveDownloads; }
    void CancelDownloads(std::uint64_t id, const Site&) override { cancelled.push_back(id); }
    void EnsureDownloadFolder(const Site&) override {}
    PrefetchStageSettings PrefetchStage() override { return prefetchStage; }
    void ShareDownloadsWithPeers(std::uint64_t id, const Site&, const DownloadList& list) override {
        shared.emplace_back(id, list.GetCount());
    }
    void SendToUI(std::unique_ptr<UIData> item) override { sent.push_back(std::move(item)); }
    Instant Now() override { return now; }
    std::unique_ptr<ActiveAction> StartAction(RunningActionRequest& request) override {
        started.push_back(request.actionId);
        script = request.script;
        if (runScript)
            return std::make_unique<ActiveAction>(
                request.actionId, request.adviceIndex, request.script, request.scriptType,
                request.site, request.originId, request.parameters, request.downloadConfiguration,
                request.restartType, request.restartHasDelay, request.restartDelay, false,
                request.downloadList, request.evaluationContext);
        parameters = request.parameters != nullptr ? *request.parameters : ActionParameterTable();
        delete request.parameters;
        return std::make_unique<ActiveAction>(request.actionId, request.adviceIndex, 0, 0);
    }
    void GoNormal() override {}
    void ProcessingAction() override { ++processing; }
    void SaveChangedSites() override {}

    // The parameter table of the last action started (unless it runs its script).
    ActionParameterTable parameters;
    // The action started is the running action of its request, as the agent makes it; otherwise
    // an action that has already ended.
    bool runScript = false;
    std::function<bool(TakeEvaluation&)> evaluate;
    int evaluations = 0;
    int signatureChecks = 0;
    bool signatureValid = true;
    bool consoleUser = false;
    bool lockedSite = false;
    bool emptyFolder = true;
    bool moveDownloads = true;
    Instant now = Instant(1700000000LL * 1000000);
    PrefetchStageSettings prefetchStage;
    // The action id and the number of downloads handed to the peer cache, per call.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> shared;
    std::vector<std::uint64_t> cancelled;
    std::vector<std::unique_ptr<UIData>> sent;
    std::vector<std::uint64_t> started;
    std::string script;
    int processing = 0;
};

// The running action's view of the world, doing nothing.
struct QuietRunningServices : RunningActionServices {
    void ActionStarted(std::uint32_t) override {}
    void ActionLine(std::uint32_t, std::uint16_t) override {}
    void MarkFailed(std::uint32_t) override {}
    void ActionEnded(std::uint32_t, std::uint8_t) override {}
    void SetActiveAction(std::uint64_t, std::uint8_t) override {}
    void OffersChanged() override {}
    bool StopRequested() override { return false; }
    void BalanceCpu() override {}
    void SiteLogEntry(const Site*, std::string_view) override {}
    void DebugMessage(std::string_view) override {}
    FileLocation SiteFolder(const Site*) override { return folder; }
    const SiteMap* SiteMapOf(const Site*) override { return nullptr; }
    Site* SiteOfAdviceIndex(std::uint32_t) override { return nullptr; }
    // Every site's folder (none: the action stays in the working folder).
    FileLocation folder;
};

// No restart pending, on the test's first boot; the storage folder stays the fixture's own.
inline void ResetPendingRestarts() {
    // The option store is the first one installed in the process, whichever test installed it.
    Testing::PendingRestartStorage& storage = Testing::PendingRestartStorage::The();
    OptionsManager::The().SetBootTime("");
    storage.boot = 365 * 86400;
    UnixPlatform::SetBootTimeSource([] { return Testing::PendingRestartStorage::The().boot; });
    ClearPendingRestarts();
}

inline void ReleasePendingRestarts() {
    ClearPendingRestarts();
    OptionsManager::The().SetBootTime("");
    UnixPlatform::SetBootTimeSource(nullptr);
}

} // namespace ManagerTesting
