// AgentDownloadAvailability: the agent's answers to an availability question of the pending
// download list: the download manager's job slots, the peer cache, the relay (as a whole, or item
// by item for downloads named by their hash) and the checking interval setting. One is made for
// each question, on the action's download configuration, which the relay's answer fills.
#pragma once

#include "agent/actions/relevant/PendingList.h"

class DownloadConfiguration;

class AgentDownloadAvailability : public DownloadAvailabilityServices {
public:
    // `configuration` (not owned) receives where the action's downloads come from.
    explicit AgentDownloadAvailability(DownloadConfiguration& configuration)
        : configuration_(configuration) {}

    bool JobOpen() override;
    // The peer download cache's answers.
    bool NeedsPeerProcessing(std::uint64_t actionId) override;
    bool IsPeerRemoveList(std::uint64_t actionId) override;
    bool AllDownloadsAvailable(std::uint64_t actionId,
                               const std::list<RelevantDownloadItem>& downloads,
                               DownloadManager::Status& status) override;
    TimeInterval CheckAvailabilityInterval() override;

protected:
    // The relay's answer for downloads named by their hash: one download request names every
    // file, and the answer also chooses where the job fetches them from. A question that fails
    // (an answer that cannot be read) is logged and answers false; a stop request passes on.
    virtual bool ItemizedDownloadsAvailable(std::uint64_t actionId,
                                            const std::list<RelevantDownloadItem>& downloads,
                                            DownloadManager::Status& status);

private:
    DownloadConfiguration& configuration_;
};
