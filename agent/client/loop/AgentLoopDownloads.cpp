// Downloads through the download manager and the action manager's pending downloads.
#include "agent/client/AgentLoopServices.h"

#include "agent/actions/ActionManager.h"
#include "agent/actions/downloads/ClientDownloadManager.h"

namespace {

class AgentLoopDownloads final : public LoopDownloads {
public:
    void DownloadDoClientWork(std::uint64_t& actionId, bool& blocked) override {
        ClientDownloadManager::The().DoClientWork(actionId, blocked);
    }
    void TriggerDownloadsBlockedByBusy() override {
        ActionManager::The().TriggerDownloadsBlockedByBusy();
    }
    void RemoveFromDownloadPendingList(std::uint64_t actionId) override {
        ActionManager::The().RemoveFromDownloadPendingList(actionId);
    }
    void DownloadPause() override { ClientDownloadManager::The().Pause(); }
    void DownloadReset() override { ClientDownloadManager::The().Reset(); }
    bool CheckDownloadDirectSubnetList() override { return ::CheckDownloadDirectSubnetList(0); }
    void CancelOngoingDownloads(bool all) override {
        ClientDownloadManager::The().CancelOngoingDownloads(all);
    }
};

} // namespace

std::unique_ptr<LoopDownloads> MakeAgentLoopDownloads() {
    return std::make_unique<AgentLoopDownloads>();
}
