// The user-interface manager's download estimates, read from the agent's download manager.
#include "agent/client/AgentDownloadEstimates.h"

#include "agent/actions/downloads/ClientDownloadManager.h"
#include "agent/ui/manager/IOManServices.h"

namespace {

class AgentDownloadEstimates final : public IOManDownloadEstimates {
public:
    IOManTransferEstimate TransferProgressEstimate(std::uint64_t actionId) override {
        const ClientDownloadManager::TransferProgress progress =
            ClientDownloadManager::The().GetTransferProgressEstimate(actionId);
        IOManTransferEstimate estimate;
        estimate.completedBytes = progress.completedBytes;
        estimate.currentFileBytes = progress.currentFileBytes;
        estimate.totalBytes = progress.totalBytes;
        estimate.totalKnown = progress.totalKnown;
        return estimate;
    }
};

} // namespace

void InstallAgentDownloadEstimates() {
    static AgentDownloadEstimates estimates;
    InstallIOManDownloadEstimates(&estimates);
}
