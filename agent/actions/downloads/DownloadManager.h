// DownloadManager: the download jobs of actions. A job fetches the payload of one action into a
// folder of its own ("{storage}/{site folder}/{action id}") on a thread of its own (JobThread).
// The manager decides whether a job may start now (one ordinary slot, and a thin slot for a
// single small file), makes the job folder, starts and reaps job threads, answers an action's
// download status from the running jobs and the marker files a job leaves in its folder ("0", the
// success marker, "failed", the failure text, and the retry record), and cancels, pauses and
// clears jobs. Everything that outlives a job lives in its folder, so a status survives a restart.
//
// The storage folder and the job folders hold payloads that later run as root: they are made
// 0700 whatever the umask. Deletions never leave the data folder.
//
// Called on the main thread; `jobsLock` guards `jobs` and `thinJob` against a reader on another
// thread (the transfer progress of the user interface).
#pragma once

#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/threads/Threadable.h"

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string_view>

class DownloadConfiguration;
class DownloadList;
class JobThread;

class DownloadManager {
public:
    enum Status : std::uint32_t {
        NoJobSlot = 0,
        NotInitialized = 1,
        Available = 2,
        Failed = 3,
        Downloading = 4,
        ReadyForRequest = 5,
        WaitingToRetry = 6,
        DiskLimitExceeded = 7,
        DiskFreeExceeded = 8,
        HashMismatch = 9,
        SizeLimitExceeded = 10,
        RelayNoSpace = 11,
    };

    static constexpr const char* cError = "failed";
    static constexpr const char* cIsAvailableFileName = "0";

    DownloadManager() = default;
    virtual ~DownloadManager();
    DownloadManager(const DownloadManager&) = delete;
    DownloadManager& operator=(const DownloadManager&) = delete;

    // A download list whose only required item is smaller than `limit` bytes may take the thin
    // slot (0: never).
    static void SetThinPipeThreshHold(std::uint32_t limit);
    static std::uint32_t GetThinPipeThreshHold();
    // The folder below which the manager may delete; the agent's data folder until set.
    static void SetDataLoc(const FileLocation& location);
    static FileLocation GetDataLoc();

    // Stores the folder of the job folders and makes sure it is there, with mode 0700.
    void SetStoragePath(const FileLocation& location);
    const FileLocation& GetStoragePath() const { return storagePath; }
    void SetMaxJobs(std::uint32_t count) { maxJobs = count; }

    // Fewer ordinary jobs than slots.
    bool JobOpen() const;
    // An ordinary or a thin job is held.
    bool ExistsActiveJob() const;
    // A slot is open, or the list qualifies for the thin slot (whether that is free or not).
    bool ReadyForJobRequest(const DownloadList& list) const;

    // Starts a job of `list` for the action when a slot is free: Downloading, else NoJobSlot.
    // `otherList` is not used here; the values after it go to the job thread unchanged.
    Status ProcessJobRequest(std::uint64_t id, std::string_view siteFolder,
                             const DownloadList& list, const DownloadList& otherList,
                             const DownloadConfiguration& configuration,
                             const std::list<std::uint64_t>& precacheIds, bool retryEnabled,
                             bool diskChecks, std::uint64_t diskLimit, std::uint64_t minimumFree,
                             bool passThroughFlag);
    // A new job thread (not started) of the action; the caller's reference keeps it.
    virtual JobThread* CreateJobThread(std::uint64_t id, const DownloadList& list,
                                       const FileLocation& jobFolder,
                                       const DownloadConfiguration& configuration,
                                       const std::list<std::uint64_t>& precacheIds,
                                       bool retryEnabled, bool diskChecks, std::uint64_t diskLimit,
                                       std::uint64_t minimumFree, bool passThroughFlag);

    // The action's status from its running job or its job folder. `retryWaitMinutes` receives
    // the back-off of a job waiting to retry, `countBeforeRecovery` the record's count.
    Status DownloadStatus(std::uint64_t id, std::string_view siteFolder,
                          std::uint32_t& retryWaitMinutes, std::uint32_t& countBeforeRecovery,
                          bool ignoreRetryTime) const;
    // Reaps at most one ended job, listed jobs first; `finishedId` its action (0: none).
    virtual void DoWork(std::uint64_t& finishedId);

    // Stops the action's running job, or deletes its folder (looked for under every site folder
    // when it is not under the one given).
    void Cancel(std::uint64_t id, std::string_view siteFolder);
    // Removes the failure file; the retry record stays.
    void ClearFailure(std::uint64_t id, std::string_view siteFolder);
    // Holds every job; a held job stays held until it ends.
    void Pause();
    // Cancels every job and removes every job folder but those of the jobs just cancelled.
    void Reset();

    // Deletes the tree at `location` when it is the data folder or lies below it.
    static void DeleteWithinDataLoc(const FileLocation& location);

    // "{storage}/{site folder}/{id}", or "{storage}/{id}" for the empty site folder.
    FileLocation JobFolder(std::uint64_t id, std::string_view siteFolder) const;

protected:
    // Makes the job folder and the site folder above it, each 0700.
    void MakeJobFolder(std::uint64_t id, std::string_view siteFolder) const;
    static JobThread* JobOf(const ThreadableRef& reference);

    std::uint32_t maxJobs = 1;
    std::list<ThreadableRef> jobs;
    std::unique_ptr<ThreadableRef> thinJob;
    bool storagePathUnset = true;
    FileLocation storagePath;
    // Guards jobs and thinJob; the client manager's progress map too.
    mutable std::recursive_mutex jobsLock;
};

// Makes sure a folder is at `location` and gives it mode 0700, whatever the umask.
void ForcePrivateDirectoryExistence(const FileLocation& location);
