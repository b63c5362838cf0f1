// The download manager's singleton and the installation of a replacement, its job threads, the
// reaping of ended jobs and the cancel of transfers after a relay selection.
#include "agent/actions/downloads/ClientDownloadManager.h"

#include "agent/actions/downloads/JobThread.h"
#include "agent/control/ControlManager.h"
#include "agent/control/StopReason.h"
#include "agent/control/log/AgentLog.h"
#include "agent/net/http/handlers/HttpHandlerBase.h"
#include "files/storage/StoragePath.h"

#include <chrono>
#include <thread>

namespace {

ClientDownloadManager*& InstalledDownloadManager() {
    static ClientDownloadManager* manager = nullptr;
    return manager;
}

} // namespace

ClientDownloadManager::~ClientDownloadManager() {
    // The jobs use the plug-in manager: they are cancelled and given a moment to end first.
    std::list<ThreadableRef> held;
    {
        std::lock_guard<std::recursive_mutex> hold(jobsLock);
        held = jobs;
        if (thinJob != nullptr) held.push_back(*thinJob);
    }
    for (const ThreadableRef& job : held)
        JobOf(job)->Cancel();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (const ThreadableRef& job : held)
        while (!job.GetFinished() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

ClientDownloadManager& ClientDownloadManager::The() {
    static ClientDownloadManager own;
    ClientDownloadManager* installed = InstalledDownloadManager();
    return installed != nullptr ? *installed : own;
}

void ClientDownloadManager::Install(ClientDownloadManager* manager) {
    InstalledDownloadManager() = manager;
}

JobThread* ClientDownloadManager::CreateJobThread(std::uint64_t id, const DownloadList& list,
                                                  const FileLocation& jobFolder,
                                                  const DownloadConfiguration& configuration,
                                                  const std::list<std::uint64_t>& precacheIds,
                                                  bool retryEnabled, bool diskChecks,
                                                  std::uint64_t diskLimit,
                                                  std::uint64_t minimumFree, bool passThroughFlag) {
    return new JobThread(id, list, jobFolder, configuration, precacheIds, retryEnabled, diskChecks,
                         diskLimit, minimumFree, passThroughFlag, &pluginManager);
}

ThreadableRef ClientDownloadManager::GetActiveDownloadRef(std::uint64_t id) const {
    std::lock_guard<std::recursive_mutex> hold(jobsLock);
    if (thinJob != nullptr && JobOf(*thinJob)->GetID() == id) return *thinJob;
    for (const ThreadableRef& job : jobs)
        if (JobOf(job)->GetID() == id) return job;
    return ThreadableRef();
}

void ClientDownloadManager::CancelOngoingDownloads(bool direct) {
    std::lock_guard<std::recursive_mutex> hold(jobsLock);
    for (const ThreadableRef& reference : jobs) {
        JobThread* job = JobOf(reference);
        if (job->GetLastDirect() != direct) continue;
        job->Cancel();
        const std::string id = std::to_string(job->GetID());
        Log::MakeEntry(direct ? "The direct download (Action " + id +
                                    ") was canceled after Relay Select: the address connected "
                                    "to the relay is changed."
                              : "The download from Relay (Action " + id +
                                    ") was canceled after Relay Select: the relay is changed.");
    }
}

void ClientDownloadManager::DoClientWork(std::uint64_t& actionId, bool& jobEnded) {
    DropInactiveProgress();
    actionId = 0;
    jobEnded = false;
    if (HttpHandlerBase::m_fatalCommunicationsError.load()) {
        ControlManager::The().SetStopRequest(FatalCommunicationError);
        return;
    }
    // The caches once an hour, and at once when the clock went back.
    const Instant now = Now();
    if (lastCleanUp + TimeInterval(3600000000LL) < now || now < lastCleanUp) {
        lastCleanUp = now;
        CleanUpOldCacheFiles();
    }
    ThreadableRef ended;
    {
        std::lock_guard<std::recursive_mutex> hold(jobsLock);
        if (thinJob != nullptr && (thinJob->GetFinished() || thinJob->GetTimeoutAbort())) {
            ended = *thinJob;
            thinJob.reset();
        } else {
            for (auto job = jobs.begin(); job != jobs.end(); ++job) {
                if (job->GetFinished() || job->GetTimeoutAbort()) {
                    ended = *job;
                    jobs.erase(job);
                    break;
                }
            }
        }
    }
    if (ended.GetThreadable() == nullptr) return;
    jobEnded = true;
    if (JobOf(ended)->GetSuccess()) actionId = JobOf(ended)->GetID();
}
