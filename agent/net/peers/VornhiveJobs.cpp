// The peer jobs of actions: the status of each action's peer phase, its files as requests, the
// evaluation that ends the phase by the requests' time-outs, and what the action manager does
// to a job when its downloads are blocked, fail, are retried or reset.
#include "agent/net/peers/VornhiveDownloadCache.h"

using Hold = std::lock_guard<std::recursive_mutex>;

// Puts the enabled check in front of GetActionJobStatus, which itself reports the stored status
// even while sharing is disabled.
VornhiveJobStatus VornhiveDownloadCache::IsVornhiveAction(std::uint64_t actionId) const {
    if (!enabled_) return JobUnknown;
    return GetActionJobStatus(actionId);
}

VornhiveJobStatus VornhiveDownloadCache::GetActionJobStatus(std::uint64_t actionId) const {
    const Hold hold(lock_);
    const auto found = actions_.find(actionId);
    return found == actions_.end() ? JobUnknown : found->second.status;
}

// An action without a record is ignored, so a late status change cannot bring a deleted action
// back into the table.
void VornhiveDownloadCache::SetActionJobStatus(std::uint64_t actionId, VornhiveJobStatus status) {
    const Hold hold(lock_);
    if (const auto found = actions_.find(actionId); found != actions_.end())
        found->second.status = status;
}

void VornhiveDownloadCache::AddVornhiveAction(std::uint64_t actionId) {
    const Hold hold(lock_);
    // try_emplace leaves an existing record alone: adding a known action again keeps its status,
    // files and retry count. A new record starts as JobProcessing.
    actions_.try_emplace(actionId);
}

void VornhiveDownloadCache::AddActionNoHashFiles(std::uint64_t actionId) {
    const Hold hold(lock_);
    // A file without hash can't be asked of peers. It counts in GetPeerFilesSize, and it makes
    // ActionPeerStatus end in JobUpstreamDownload even when every hashed file is Available.
    if (const auto found = actions_.find(actionId); found != actions_.end())
        ++found->second.noHashFiles;
}

std::uint32_t VornhiveDownloadCache::GetPeerFilesSize(std::uint64_t actionId) const {
    const Hold hold(lock_);
    const auto found = actions_.find(actionId);
    if (found == actions_.end()) return 0;
    return static_cast<std::uint32_t>(found->second.requestedFiles.size()) +
           found->second.noHashFiles;
}

std::vector<std::string> VornhiveDownloadCache::GetVornhiveAvailableFiles(std::uint64_t actionId,
                                                                          bool allFiles) const {
    const Hold hold(lock_);
    std::vector<std::string> hashes;
    const auto found = actions_.find(actionId);
    if (found == actions_.end()) return hashes;
    for (const std::string& hash : found->second.requestedFiles) {
        const auto request = requests_.find(hash);
        // RemoveAllActionFiles erases requests but keeps the action's hashes, so a listed hash may
        // have no request.
        if (request == requests_.end()) continue;
        if (allFiles || request->second.state == Available) hashes.push_back(hash);
    }
    return hashes;
}

void VornhiveDownloadCache::ClearActionTargetList(std::uint64_t actionId) {
    const Hold hold(lock_);
    const auto found = actions_.find(actionId);
    if (found == actions_.end()) return;
    for (const std::string& hash : found->second.requestedFiles) {
        const auto request = requests_.find(hash);
        if (request == requests_.end()) continue;
        // Requests are shared between actions. If actions 7 and 9 want the same hash, clearing 7
        // leaves the request to 9, and clearing 9 then erases it.
        request->second.RemoveAction(actionId);
        if (!request->second.HasActions()) requests_.erase(request);
    }
    found->second.requestedFiles.clear();
    found->second.noHashFiles = 0;
}

void VornhiveDownloadCache::DeleteActionFromCache(std::uint64_t actionId) {
    if (!enabled_) return;
    {
        const Hold hold(lock_);
        // The lists must be cleared before the record is erased, because the clearing finds the
        // action's requests through the record's hashes. It takes lock_ a second time, which the
        // recursive mutex allows.
        ClearActionTargetList(actionId);
        actions_.erase(actionId);
    }
    LogDebugMessage("Vornhive: Action " + std::to_string(actionId) + " removed from peer list.");
}

void VornhiveDownloadCache::RemoveAllActionFiles(std::uint64_t actionId) {
    {
        const Hold hold(lock_);
        const auto found = actions_.find(actionId);
        if (found != actions_.end())
            for (const std::string& hash : found->second.requestedFiles)
                requests_.erase(hash);
    }
    LogDebugMessage("Vornhive: Action " + std::to_string(actionId) + " reset in peer list.");
}

// Not a plain query: for an action in JobUpstreamDownload it also re-announces the files whose
// time-out has passed. An unknown action answers true, so one without a record yet still goes
// through peer processing.
bool VornhiveDownloadCache::NeedsPeerProcessing(std::uint64_t actionId) {
    if (!enabled_) return false;
    switch (GetActionJobStatus(actionId)) {
    case JobUnknown:
    case JobProcessing:
    case JobPeerDownload:
        return true;
    case JobUpstreamDownload:
        PeerUpdateDownloadStatus(actionId);
        return false;
    default:
        return false;
    }
}

bool VornhiveDownloadCache::IsPeerProcessingAction(std::uint64_t actionId) const {
    const VornhiveJobStatus status = GetActionJobStatus(actionId);
    // JobBlocked and JobGaveUp still count here, while IsPeerProcessingDownloads excludes them.
    return enabled_ && status != JobUnknown && status != JobFailed;
}

bool VornhiveDownloadCache::IsPeerProcessingDownloads(std::uint64_t actionId) const {
    const VornhiveJobStatus status = GetActionJobStatus(actionId);
    // Relies on the numeric order of VornhiveJobStatus: JobProcessing (1), JobUpstreamDownload (2)
    // and JobPeerDownload (3) must stay adjacent, with the ended states above them.
    return enabled_ && status >= JobProcessing && status <= JobPeerDownload;
}

bool VornhiveDownloadCache::IsPeerRemoveList(std::uint64_t actionId) const {
    return !enabled_ || GetActionJobStatus(actionId) != JobProcessing;
}

bool VornhiveDownloadCache::VornhiveNeedsRetry(std::uint64_t actionId) {
    if (!enabled_) return false;
    const Hold hold(lock_);
    const auto found = actions_.find(actionId);
    // With a retryLimit of 6 the first six calls answer true and the seventh false; a limit of 0
    // allows no retry.
    if (found == actions_.end() || found->second.retries >= settings_.retryLimit) return false;
    ++found->second.retries;
    return true;
}

void VornhiveDownloadCache::SetVornhiveDownloadBlocked(std::uint64_t actionId) {
    SetActionJobStatus(actionId, JobBlocked);
    RemoveAllActionFiles(actionId);
    passive_ = true;
}

bool VornhiveDownloadCache::VornhiveDownloadFailed(std::uint64_t actionId) {
    if (!enabled_) return false;
    const Hold hold(lock_);
    const auto found = actions_.find(actionId);
    // A job already in JobFailed answers false, so repeated failure reports yield true at most
    // once unless the status is changed in between.
    if (found == actions_.end() || found->second.status == JobFailed) return false;
    found->second.status = JobFailed;
    for (const std::string& hash : found->second.requestedFiles) {
        const auto request = requests_.find(hash);
        if (request != requests_.end() && request->second.state == Available) return true;
    }
    return false;
}

// Each call moves the requests on by one step at most, then compares the settled files with all
// hashed ones. With one file Downloading, one Available and one without a request, own is 2 and
// available 1, which equals hashed 3: the phase is over and the job becomes JobUpstreamDownload.
bool VornhiveDownloadCache::ActionPeerStatus(std::uint64_t actionId) {
    std::vector<std::pair<std::string, bool>> askAgain;
    std::size_t own = 0, available = 0, hashed = 0;
    bool noHash = false, known = false;
    {
        const Hold hold(lock_);
        const auto found = actions_.find(actionId);
        if (found != actions_.end()) {
            known = true;
            noHash = found->second.noHashFiles > 0;
            hashed = found->second.requestedFiles.size();
            for (const std::string& hash : found->second.requestedFiles) {
                const auto entry = requests_.find(hash);
                // A hash without a request is one no peer is being asked for, so it counts as this
                // agent's own download.
                if (entry == requests_.end()) {
                    ++own;
                    continue;
                }
                VornhiveTargetRequest& request = entry->second;
                switch (request.state) {
                case Eligibility:
                    // No peer settled the matter within the time-out, so this agent takes the
                    // download. The request is not counted in own until the next call, so the
                    // phase can't end on this one.
                    if (CheckRequestStatusTimeout(request)) {
                        request.state = Downloading;
                        request.time = clock_();
                    }
                    break;
                case WaitingRemote:
                    // The bound on all waits comes before the single time-out. Otherwise a file
                    // whose waits keep expiring would be asked for again and again and never be
                    // downloaded here.
                    if (EndWaitAtBound(request)) break;
                    if (CheckRequestStatusTimeout(request)) {
                        request.state = Eligibility;
                        request.time = clock_();
                        // Only collected here, since no datagram may go out while lock_ is held.
                        // The passive form is chosen when the file doesn't fit on this computer
                        // and no-space downloads are in use.
                        askAgain.emplace_back(hash,
                                              settings_.useNoSpaceDownload && !request.enoughSpace);
                    }
                    break;
                case Downloading:
                    ++own;
                    break;
                case Available:
                    ++available;
                    break;
                default:
                    break;
                }
            }
        }
    }
    for (const auto& [hash, passiveForm] : askAgain)
        SendMulticastRequest(hash, Eligibility, passiveForm);
    // An unknown action has all three counts at 0 and so answers true; `known` keeps a status from
    // being set for it.
    if (own + available != hashed) return false;
    if (known)
        SetActionJobStatus(actionId, own > 0 || noHash ? JobUpstreamDownload : JobPeerDownload);
    return true;
}

std::uint32_t VornhiveDownloadCache::PeerUpdateDownloadStatus(std::uint64_t actionId) {
    if (!enabled_) return 0;
    std::vector<std::string> announce;
    {
        const Hold hold(lock_);
        const auto found = actions_.find(actionId);
        if (found == actions_.end() || found->second.status != JobUpstreamDownload) return 0;
        for (const std::string& hash : found->second.requestedFiles) {
            const auto entry = requests_.find(hash);
            if (entry == requests_.end() || entry->second.state != Downloading) continue;
            if (!CheckRequestStatusTimeout(entry->second)) continue;
            // The time is renewed before the space check, so a file without enough space also
            // waits a full time-out before it is looked at again, though it is not announced.
            entry->second.time = clock_();
            if (settings_.useNoSpaceDownload && !entry->second.enoughSpace) continue;
            announce.push_back(hash);
        }
    }
    for (const std::string& hash : announce)
        SendMulticastRequest(hash, Downloading, false);
    return static_cast<std::uint32_t>(announce.size());
}
