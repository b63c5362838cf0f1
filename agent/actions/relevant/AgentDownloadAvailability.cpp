// The agent's availability answers, over the client download manager, the relay questions and
// the options.
#include "agent/actions/relevant/AgentDownloadAvailability.h"

#include "agent/actions/relaydownloads/PeerDownloadsAvailable.h"
#include "agent/actions/relayqueries/DownloadsAvailable.h"
#include "agent/net/peers/VornhiveDownloadCache.h"
#include "agent/settings/options/OptionCache.h"

namespace {

// _ZELClient_Download_CheckAvailabilitySeconds.
constexpr NumericOptionId cCheckAvailabilitySecondsOption = 55;

} // namespace

bool AgentDownloadAvailability::JobOpen() {
    return ClientDownloadManager::The().JobOpen();
}

bool AgentDownloadAvailability::NeedsPeerProcessing(std::uint64_t actionId) {
    return VornhiveDownloadCache::The().NeedsPeerProcessing(actionId);
}

bool AgentDownloadAvailability::IsPeerRemoveList(std::uint64_t actionId) {
    return VornhiveDownloadCache::The().IsPeerRemoveList(actionId);
}

bool AgentDownloadAvailability::AllDownloadsAvailable(
    std::uint64_t actionId, const std::list<RelevantDownloadItem>& downloads,
    DownloadManager::Status& status) {
    // The peer phase first: the files come from a peer that offers them all, or, once the phase
    // ends with files left to this agent, from the relay as usual.
    VornhiveDownloadCache& peers = VornhiveDownloadCache::The();
    if (peers.NeedsPeerProcessing(actionId) || peers.IsPeerProcessingDownloads(actionId)) {
        if (!PeerDownloadsAvailable(actionId, configuration_, downloads, peers)) return false;
        if (peers.GetActionJobStatus(actionId) != JobUpstreamDownload) return true;
        PendingList::RemoveFromList(actionId);
    }
    if (NewStyleDownloadRequest(downloads))
        return ItemizedDownloadsAvailable(actionId, downloads, status);
    return ::DownloadsAvailable(actionId, configuration_, downloads, status);
}

bool AgentDownloadAvailability::ItemizedDownloadsAvailable(std::uint64_t,
                                                           const std::list<RelevantDownloadItem>&,
                                                           DownloadManager::Status&) {
    return false;
}

TimeInterval AgentDownloadAvailability::CheckAvailabilityInterval() {
    const std::uint32_t seconds =
        OptionCache::The().GetValueNumeric(cCheckAvailabilitySecondsOption);
    return TimeInterval(static_cast<std::int64_t>(seconds) * 1'000'000);
}
