// The download manager's job slots, job folders, status answers, cancels and reset.
#include "agent/actions/downloads/DownloadManager.h"

#include "agent/actions/downloads/ClientDownloadManager.h"
#include "agent/actions/downloads/DownloadFileFacts.h"
#include "agent/actions/downloads/DownloadList.h"
#include "agent/actions/downloads/JobRetryState.h"
#include "agent/actions/downloads/JobThread.h"
#include "files/operations/UnixFilePermissions.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/encodings/WholeFiles.h"
#include "foundation/io/fileio/FileLoop.h"
#include "foundation/io/fileio/FileOperations.h"
#include "foundation/io/fileio/UnixFileInfo.h"

#include <set>
#include <string>

namespace {

std::mutex g_classLock;
std::uint32_t g_thinPipeThreshold = 0;
FileLocation g_DataLoc;

bool BeginsWith(const std::string& text, std::string_view prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// What a walk of a folder meets: a real folder (never a link to one), or anything else.
struct Entry {
    FileLocation location;
    std::string name;
    bool folder = false;
};

std::list<Entry> EntriesOf(const FileLocation& folder) {
    std::list<Entry> entries;
    FileLoop loop;
    loop.InspectorStart(folder, U8(""), true, true, true);
    for (; loop.Unfinished(); ++loop) {
        const UnixPlatform::FileItem& item = loop.Current();
        const bool realFolder =
            item.Info().State() == UnixPlatform::UnixFileInfo::entry && S_ISDIR(item.Info().Mode());
        entries.push_back({item.Location(), loop.CurrentRawName(), realFolder});
    }
    return entries;
}

} // namespace

void ForcePrivateDirectoryExistence(const FileLocation& location) {
    ForceDirectoryExistence(location, UnixPlatform::DirectoryCreatingInfo{0700});
    UnixPlatform::Chmod(location, 0700);
}

DownloadManager::~DownloadManager() = default;

void DownloadManager::SetThinPipeThreshHold(std::uint32_t limit) {
    std::lock_guard<std::mutex> hold(g_classLock);
    g_thinPipeThreshold = limit;
}

std::uint32_t DownloadManager::GetThinPipeThreshHold() {
    std::lock_guard<std::mutex> hold(g_classLock);
    return g_thinPipeThreshold;
}

void DownloadManager::SetDataLoc(const FileLocation& location) {
    std::lock_guard<std::mutex> hold(g_classLock);
    g_DataLoc = location;
}

FileLocation DownloadManager::GetDataLoc() {
    std::lock_guard<std::mutex> hold(g_classLock);
    if (g_DataLoc.IsEmpty()) g_DataLoc = StoragePath::GetDataLocation();
    return g_DataLoc;
}

void DownloadManager::SetStoragePath(const FileLocation& location) {
    storagePath = location;
    CreateDirectoryTree(location.Parent());
    ForcePrivateDirectoryExistence(location);
    storagePathUnset = false;
}

bool DownloadManager::JobOpen() const {
    std::lock_guard<std::recursive_mutex> hold(jobsLock);
    return jobs.size() < maxJobs;
}

bool DownloadManager::ExistsActiveJob() const {
    std::lock_guard<std::recursive_mutex> hold(jobsLock);
    return !jobs.empty() || thinJob != nullptr;
}

bool DownloadManager::ReadyForJobRequest(const DownloadList& list) const {
    return JobOpen() || list.SingleDownloadLessThan(GetThinPipeThreshHold());
}

FileLocation DownloadManager::JobFolder(std::uint64_t id, std::string_view siteFolder) const {
    const std::string name = std::to_string(id);
    if (siteFolder.empty()) return storagePath.Child(StdToUTF8Ref(name));
    return storagePath.Child(StdToUTF8Ref(siteFolder)).Child(StdToUTF8Ref(name));
}

void DownloadManager::MakeJobFolder(std::uint64_t id, std::string_view siteFolder) const {
    CreateDirectoryTree(storagePath);
    if (!siteFolder.empty())
        ForcePrivateDirectoryExistence(storagePath.Child(StdToUTF8Ref(siteFolder)));
    ForcePrivateDirectoryExistence(JobFolder(id, siteFolder));
}

JobThread* DownloadManager::JobOf(const ThreadableRef& reference) {
    return static_cast<JobThread*>(reference.GetThreadable());
}

DownloadManager::Status DownloadManager::ProcessJobRequest(
    std::uint64_t id, std::string_view siteFolder, const DownloadList& list,
    const DownloadList& /*otherList*/, const DownloadConfiguration& configuration,
    const std::list<std::uint64_t>& precacheIds, bool retryEnabled, bool diskChecks,
    std::uint64_t diskLimit, std::uint64_t minimumFree, bool passThroughFlag) {
    const bool small = list.SingleDownloadLessThan(GetThinPipeThreshHold());
    bool thin = false;
    {
        std::lock_guard<std::recursive_mutex> hold(jobsLock);
        if (jobs.size() >= maxJobs) {
            if (!small || thinJob != nullptr) return NoJobSlot;
            thin = true;
        }
    }
    MakeJobFolder(id, siteFolder);
    ThreadableRef job(CreateJobThread(id, list, JobFolder(id, siteFolder), configuration,
                                      precacheIds, retryEnabled, diskChecks, diskLimit, minimumFree,
                                      passThroughFlag));
    std::lock_guard<std::recursive_mutex> hold(jobsLock);
    if (thin) {
        thinJob = std::make_unique<ThreadableRef>(job);
        thinJob->Run();
    } else {
        job.Run();
        jobs.push_back(job);
    }
    return Downloading;
}

JobThread* DownloadManager::CreateJobThread(std::uint64_t id, const DownloadList& list,
                                            const FileLocation& jobFolder,
                                            const DownloadConfiguration& configuration,
                                            const std::list<std::uint64_t>& precacheIds,
                                            bool retryEnabled, bool diskChecks,
                                            std::uint64_t diskLimit, std::uint64_t minimumFree,
                                            bool passThroughFlag) {
    return new JobThread(id, list, jobFolder, configuration, precacheIds, retryEnabled, diskChecks,
                         diskLimit, minimumFree, passThroughFlag, nullptr);
}

DownloadManager::Status DownloadManager::DownloadStatus(std::uint64_t id,
                                                        std::string_view siteFolder,
                                                        std::uint32_t& retryWaitMinutes,
                                                        std::uint32_t& countBeforeRecovery,
                                                        bool ignoreRetryTime) const {
    if (storagePathUnset) return NotInitialized;
    if (id == 0) return Failed;
    bool thinHeld = false;
    std::size_t running = 0;
    {
        std::lock_guard<std::recursive_mutex> hold(jobsLock);
        for (const ThreadableRef& job : jobs)
            if (JobOf(job)->GetID() == id) return Downloading;
        if (thinJob != nullptr && JobOf(*thinJob)->GetID() == id) return Downloading;
        thinHeld = thinJob != nullptr;
        running = jobs.size();
    }
    const FileLocation folder = JobFolder(id, siteFolder);
    const FileLocation failure = folder.Child(StdToUTF8Ref(cError));
    const FileLocation marker = folder.Child(StdToUTF8Ref(cIsAvailableFileName));
    UnixPlatform::UnixFileInfo failureInfo, markerInfo;
    failureInfo.Set(failure);
    markerInfo.Set(marker);
    const Instant failureTime = failureInfo.Exists() ? failureInfo.ModificationTime() : Instant();
    if (markerInfo.Exists() && markerInfo.Size() == 1 &&
        failureTime < markerInfo.ModificationTime())
        return Available;
    if (!failureInfo.Exists()) {
        JobRetryState retry(folder);
        retry.ReadRetryData();
        if (!ignoreRetryTime &&
            !retry.TimeToRetry(JobThread::GetRetryIntervalMinutes(),
                               JobThread::GetMaxRetryIntervalMinutes(), retryWaitMinutes))
            return WaitingToRetry;
        countBeforeRecovery = retry.countBeforeRecovery;
        if (running >= maxJobs && thinHeld) return NoJobSlot;
        return ReadyForRequest;
    }
    const std::string text = ReadFileIntoRawString(failure);
    if (BeginsWith(text, "HttpRestartableDiskLimitExceeded")) return DiskLimitExceeded;
    if (BeginsWith(text, "HttpRestartableDiskFreeExceeded")) return DiskFreeExceeded;
    return Failed;
}

void DownloadManager::DoWork(std::uint64_t& finishedId) {
    finishedId = 0;
    std::lock_guard<std::recursive_mutex> hold(jobsLock);
    for (auto job = jobs.begin(); job != jobs.end(); ++job) {
        if (job->GetFinished()) {
            finishedId = JobOf(*job)->GetID();
            jobs.erase(job);
            return;
        }
    }
    if (thinJob != nullptr && thinJob->GetFinished()) {
        finishedId = JobOf(*thinJob)->GetID();
        thinJob.reset();
    }
}

void DownloadManager::Cancel(std::uint64_t id, std::string_view siteFolder) {
    {
        std::lock_guard<std::recursive_mutex> hold(jobsLock);
        for (const ThreadableRef& job : jobs) {
            if (JobOf(job)->GetID() == id) {
                JobOf(job)->Cancel();
                return;
            }
        }
        if (thinJob != nullptr && JobOf(*thinJob)->GetID() == id) {
            JobOf(*thinJob)->Cancel();
            return;
        }
    }
    FileLocation folder = JobFolder(id, siteFolder);
    if (!DownloadFileFacts::ExistsAt(folder)) {
        const std::string name = std::to_string(id);
        for (const Entry& entry : EntriesOf(storagePath)) {
            if (!entry.folder) continue;
            folder = entry.location.Child(StdToUTF8Ref(name));
            if (DownloadFileFacts::ExistsAt(folder)) break;
        }
    }
    DeleteWithinDataLoc(folder);
}

void DownloadManager::ClearFailure(std::uint64_t id, std::string_view siteFolder) {
    ForceNonexistence(JobFolder(id, siteFolder).Child(StdToUTF8Ref(cError)));
}

void DownloadManager::Pause() {
    std::lock_guard<std::recursive_mutex> hold(jobsLock);
    for (const ThreadableRef& job : jobs)
        JobOf(job)->Pause();
    if (thinJob != nullptr) JobOf(*thinJob)->Pause();
}

void DownloadManager::Reset() {
    std::set<std::string> keep;
    {
        std::lock_guard<std::recursive_mutex> hold(jobsLock);
        for (const ThreadableRef& job : jobs) {
            keep.insert(std::to_string(JobOf(job)->GetID()));
            JobOf(job)->Cancel();
        }
        jobs.clear();
        if (thinJob != nullptr) {
            keep.insert(std::to_string(JobOf(*thinJob)->GetID()));
            JobOf(*thinJob)->Cancel();
            thinJob.reset();
        }
    }
    if (storagePath.IsEmpty()) return;
    const FileLocation data = GetDataLoc();
    if (data.IsEmpty() || !EqualOrDescendant(data, storagePath)) return;
    for (const Entry& site : EntriesOf(storagePath)) {
        if (!site.folder) {
            ForceNonexistence(site.location);
            continue;
        }
        bool kept = false;
        for (const Entry& entry : EntriesOf(site.location)) {
            if (!entry.folder)
                ForceNonexistence(entry.location);
            else if (keep.count(entry.name) != 0)
                kept = true;
            else
                DeleteWithinDataLoc(entry.location);
        }
        if (!kept) DeleteWithinDataLoc(site.location);
    }
}

void DownloadManager::DeleteWithinDataLoc(const FileLocation& location) {
    const FileLocation data = GetDataLoc();
    if (data.IsEmpty() || location.IsEmpty() || !EqualOrDescendant(data, location)) return;
    ForceDeleteRecursive(location);
}
