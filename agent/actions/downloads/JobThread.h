// JobThread: one download job, which fetches the needed files of one action into the job folder
// on a detached thread of its own (Threadable). For each required item not yet in place it runs a
// download plug-in or walks the sources the download configuration offers, through the resumable
// HTTP transfer. It reports only through the files it leaves in the job folder: "0" holding "A"
// when every needed item is in place, "failed" (appended, never truncated) when the job failed
// for good, "lastFailure" and the retry record "retry" when it should be tried again later, and
// the content-length log "pending". A cancel deletes the job folder (when it lies in the data
// folder); a pause or the agent's stop leaves nothing new. A transfer from a peer waits at most
// the peers' response time-out for a byte, and a peer that fails it fails the job for good.
//
// The settings that are the same for every job are statics under one lock; the job debug file
// (the setting `_ZELClient_JobThread_DebugOutPath`) takes the lines of every job.
#pragma once

#include "agent/actions/downloads/ClientDownloadManager.h"
#include "agent/actions/downloads/DownloadList.h"
#include "agent/actions/downloads/DownloadPluginProcess.h"
#include "agent/actions/downloads/HttpRestartableHandler.h"
#include "foundation/core/time/TimeInterval.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/threads/Threadable.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <string_view>

class BaseDownloadPluginManager;
class FolderListing;

class JobThread : public Threadable {
public:
    static constexpr const char* cError = "failed";
    static constexpr const char* cPending = "pending";
    static constexpr const char* cIsAvailableFileName = "0";
    static constexpr const char* cLastFailure = "lastFailure";

    // `pluginManager` may be null (no plug-ins); it must outlive the job.
    JobThread(std::uint64_t id, const DownloadList& list, const FileLocation& jobFolder,
              const DownloadConfiguration& configuration,
              std::list<std::uint64_t> precacheActionIds, bool retryEnabled, bool diskChecks,
              std::uint64_t diskLimit, std::uint64_t minimumFree, bool passThrough,
              const BaseDownloadPluginManager* pluginManager);

    void Main() override;
    // Both may come from another thread while Main runs.
    void Cancel();
    void Pause();
    // Closes the transfer's open files.
    void Reset();
    // 0 once the current file has arrived, else its bytes so far.
    std::uint64_t GetCurrentFileProgress() const;
    const DownloadList& GetDownloadList() const { return list_; }
    FileLocation GetDownloadDirectory() const { return jobFolder_; }
    std::uint64_t GetID() const { return id_; }
    bool GetSuccess() const { return success_.load(); }
    // Whether the latest HTTP transfer fetched a file from its own URL.
    bool GetLastDirect() const { return lastDirect_.load(); }

    // The job settings, each read and written under one lock.
    static void SetMaxRetries(std::uint32_t value);
    static std::uint32_t GetMaxRetries();
    static void SetRetryIntervalMinutes(std::uint32_t value);
    static std::uint32_t GetRetryIntervalMinutes();
    static void SetMaxRetryIntervalMinutes(std::uint32_t value);
    static std::uint32_t GetMaxRetryIntervalMinutes();
    static void SetDownloadLimitBytesPerSecond(std::uint32_t value);
    static std::uint32_t GetDownloadLimitBytesPerSecond();
    static void SetThrottleGroup(std::string_view group);
    static std::string GetThrottleGroup();
    static void SetDynamicThrottleSettings(bool enabled, std::uint32_t maximum,
                                           std::uint32_t minimum, std::uint32_t percentage);
    static bool GetDynamicThrottleEnabled();
    static std::uint32_t GetDynamicMaxBytesPerSecond();
    static std::uint32_t GetDynamicMinBytesPerSecond();
    static std::uint32_t GetDynamicPercentage();
    // Seconds.
    static void SetDownloadInactivityTimeout(std::uint32_t seconds);
    static TimeInterval GetInactivityTimeout();
    static void SetDownloadDirectRecovery(bool value);
    static bool GetDownloadDirectRecovery();
    static void SetDataLoc(const FileLocation& location);
    // The agent's data folder (taken from the storage layout on first use).
    static FileLocation GetDataLoc();

    // Appends "{time} -- {line}" to the job debug file, when one is set; errors are ignored.
    static void DebugOut(std::string_view line);
    static FileLocation GetDebugOutLocation();

    // The CA bundle of the job's direct transfers, built into `temporary` from the job
    // configuration's CA values; its story goes to the debug file.
    FileLocation GetCaCertPath(const FileLocation& temporary) const;
    static FileLocation GetDefaultCaCertPath();
    static FileLocation GetAppCaCertPath();

    // Records a retryable failure in the retry record, or the final failure once the retries
    // are used up.
    void HandleRetryFailure(const std::string& text, bool doNotCount, std::string_view itemUrl);
    // Only inside a handler: turns a plug-in's failure into a retry or a final text
    // (DownloadPluginCanceled passes on).
    static void HandleDownloadPluginException(std::string& retryText, std::string& finalText);
    void DeleteRetryState();

private:
    void RunItems();
    bool FetchItem(const DownloadFileInfo& item, std::string& retryText, std::string& finalText,
                   std::string& note, bool& doNotCount);
    // Whether the item's work file, or a file that matches its wildcard name, is in the folder.
    bool ItemInPlace(const DownloadFileInfo& item, FolderListing& jobFolder);
    // The job folder as the transfers hold it open; null when it cannot be held (gone meanwhile).
    const DownloadFolderEntries* HeldJobFolder();
    // A transfer from the peer of `source` failed with `retryText`: a busy answer is not
    // counted until the peer has been busy too long; a failure of the peer's own, or a peer
    // busy too long, gives the peer up.
    void PeerFailed(const URL& source, std::string_view hash, std::string& retryText,
                    std::string& finalText, bool& doNotCount);
    // A peer that failed a transfer (other than by a busy answer, a pause or this computer's
    // disk limits) is given up for this job: its retry text becomes the job's final failure, on
    // which the action manager resets the peer phase and takes the file from the relay; a peer
    // is not tried again and again.
    void GiveUpPeer(const URL& source, std::string& retryText, std::string& finalText);
    void EndCanceledOrStopped();
    std::string ActionName() const;

    DownloadList list_;
    DownloadConfiguration configuration_;
    FileLocation jobFolder_;
    std::uint64_t id_;
    bool retryEnabled_;
    std::atomic<bool> success_{false};
    bool diskChecks_;
    std::uint64_t diskLimit_;
    std::uint64_t minimumFree_;
    bool passThrough_;
    // This run removed the retry record (or found none) and has not written it since: only the
    // job writes it, so a later removal in the run has nothing to do.
    bool retryStateGone_ = false;
    std::atomic<bool> lastDirect_{false};
    HttpRestartableHandler handler_;
    DownloadPluginBaseProcess::Status state_{DownloadPluginBaseProcess::Run};
    const BaseDownloadPluginManager* pluginManager_;
    // This run's CA bundle, built before its first direct transfer.
    bool httpsSetUp_ = false;
    FileLocation caBundle_;
    FileLocation caTemporary_;
};

// Appends `text` to "failed" of the job folder; errors are ignored.
void WriteFailureFile(const FileLocation& jobFolder, std::string_view text);
// Replaces "lastFailure" of the job folder by `text`; errors are ignored.
void WriteLastFailureFile(const FileLocation& jobFolder, std::string_view text);
