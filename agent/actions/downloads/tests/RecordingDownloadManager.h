// A stand-in download manager for tests of the driver: it records each call as "name:arguments",
// in order, and answers DoClientWork with the action id and blocked flag it is given.
// ScopedDownloadManager installs it for its scope and puts the agent's own back afterwards.
#pragma once

#include "agent/actions/downloads/ClientDownloadManager.h"
#include "agent/actions/downloads/DownloadList.h"

#include <string>
#include <vector>

class RecordingDownloadManager : public ClientDownloadManager {
public:
    void DoClientWork(std::uint64_t& actionId, bool& blocked) override {
        calls.emplace_back("do-client-work");
        actionId = finishedAction;
        blocked = blockedByBusy;
    }
    void Pause() override { calls.emplace_back("pause"); }
    void Reset() override { calls.emplace_back("reset"); }
    void CancelOngoingDownloads(bool restartable) override {
        calls.push_back(std::string("cancel:") + (restartable ? "1" : "0"));
    }
    bool ExistsActiveJob() const override { return activeJob; }
    void AddListToVornhiveCache(std::string_view siteFolder, std::uint64_t actionId,
                                const DownloadList& list, SourceDisposition disposition) override {
        calls.push_back("add-list:" + std::string(siteFolder) + ":" + std::to_string(actionId) +
                        ":" + std::to_string(list.GetCount()) + ":" + std::to_string(disposition));
    }

    std::vector<std::string> calls;
    std::uint64_t finishedAction = 0;
    bool blockedByBusy = false;
    bool activeJob = false;
};

class ScopedDownloadManager {
public:
    explicit ScopedDownloadManager(ClientDownloadManager& manager) {
        ClientDownloadManager::Install(&manager);
    }
    ~ScopedDownloadManager() { ClientDownloadManager::Install(nullptr); }
    ScopedDownloadManager(const ScopedDownloadManager&) = delete;
    ScopedDownloadManager& operator=(const ScopedDownloadManager&) = delete;
};
