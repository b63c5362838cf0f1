// The peer side of the downloads-available check.
#include "agent/actions/relaydownloads/PeerDownloadsAvailable.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

bool HasUsableHash(const RelevantDownloadItem& item) {
    return !item.hashAlgorithm.empty() && !item.hashValue.empty() && item.hashValue != "null";
}

} // namespace

bool AddRelevantFilesToDownload(std::uint64_t actionId,
                                const std::list<RelevantDownloadItem>& items,
                                VornhiveDownloadCache& cache) {
    cache.ClearActionTargetList(actionId);
    bool asked = false;
    for (const RelevantDownloadItem& item : items) {
        if (!HasUsableHash(item)) {
            cache.AddActionNoHashFiles(actionId);
            continue;
        }
        VornhiveTargetRequest request(item.hashValue, item.size, actionId);
        cache.AskPeersForTarget(request, actionId);
        asked = true;
    }
    return asked;
}

bool RelevantFilesToDownloadChanged(std::uint64_t actionId,
                                    const std::list<RelevantDownloadItem>& items,
                                    VornhiveDownloadCache& cache) {
    std::set<std::string> hashes;
    std::uint32_t withoutHash = 0;
    for (const RelevantDownloadItem& item : items) {
        if (HasUsableHash(item))
            hashes.insert(item.hashValue);
        else
            ++withoutHash;
    }
    if (hashes.size() + withoutHash != cache.GetPeerFilesSize(actionId)) return true;
    const std::vector<std::string> known = cache.GetVornhiveAvailableFiles(actionId, true);
    return std::any_of(hashes.begin(), hashes.end(), [&](const std::string& hash) {
        return std::find(known.begin(), known.end(), hash) == known.end();
    });
}

bool PeerDownloadsAvailable(std::uint64_t actionId, DownloadConfiguration&,
                            const std::list<RelevantDownloadItem>& items,
                            VornhiveDownloadCache& cache) {
    const VornhiveJobStatus status = cache.IsVornhiveAction(actionId);
    if (status == JobUnknown) {
        cache.AddVornhiveAction(actionId);
        AddRelevantFilesToDownload(actionId, items, cache);
        return false;
    }
    if (status != JobGaveUp && status != JobFailed &&
        RelevantFilesToDownloadChanged(actionId, items, cache) &&
        AddRelevantFilesToDownload(actionId, items, cache))
        cache.SetActionJobStatus(actionId, JobProcessing);
    return cache.ActionPeerStatus(actionId);
}
