// The client download manager's job requests, status checks with their hash checks, the
// placement of target files, the moves into an action's folder and the transfer progress.
#include "agent/actions/downloads/ClientDownloadManager.h"

#include "agent/actions/downloads/DownloadFileFacts.h"
#include "agent/actions/downloads/DownloadList.h"
#include "agent/actions/downloads/JobThread.h"
#include "agent/actions/downloads/RelatedFilenameInfo.h"
#include "agent/actions/downloads/VerifyHash.h"
#include "agent/settings/options/OptionCache.h"
#include "files/storage/ActionFolderModes.h"
#include "files/storage/ReservedNames.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/fileio/FileLoop.h"
#include "foundation/io/fileio/FileOperations.h"
#include "foundation/io/fileio/FileRetry.h"

#include <sys/stat.h>

#include <limits>
#include <mutex>

namespace {

constexpr std::uint64_t cUnknownSize = std::numeric_limits<std::uint64_t>::max();
// _ZELClient_Download_DebugFailedDownloads
constexpr BooleanOptionId cDebugFailedDownloads = 45;

std::mutex& ActiveTestLock() {
    static std::mutex lock;
    return lock;
}

std::function<bool(std::uint64_t)>& ActiveTest() {
    static std::function<bool(std::uint64_t)> test;
    return test;
}

FileLocation Child(const FileLocation& folder, std::string_view name) {
    return folder.Child(StdToUTF8Ref(name));
}

bool Counted(const RelatedFilenameInfo& related, const DownloadFileInfo& item) {
    return item.required && !related.isSynonym && !related.sameNameAsEarlier;
}

std::string HashText(const RelatedFilenameInfo& related) {
    return related.hashKnown ? related.hashAlgorithm + ":" + related.hashValue : std::string();
}

} // namespace

void ClientDownloadManager::SetActiveTest(std::function<bool(std::uint64_t)> test) {
    std::lock_guard<std::mutex> hold(ActiveTestLock());
    ActiveTest() = std::move(test);
}

DownloadManager::Status ClientDownloadManager::ProcessJobRequest(
    std::uint64_t id, std::string_view siteFolder, const DownloadList& list,
    DownloadList& preparedList, const DownloadConfiguration& configuration, bool retryEnabled,
    bool diskChecks, std::uint64_t diskLimit, std::uint64_t minimumFree, std::int32_t kickKind,
    const std::list<std::uint64_t>& precacheIds) {
    preparedList.Reset();
    const DownloadListRelator relator(list);
    TemporaryCpuKick kick(kickKind);
    const FileLocation jobFolder = JobFolder(id, siteFolder);
    const FileLocation targetFolder = Child(jobFolder, "named");
    bool allPresent = true;
    TransferProgress estimate;
    estimate.totalKnown = true;
    for (std::uint32_t i = 0; i < list.GetCount(); ++i) {
        const DownloadFileInfo& item = list.GetDownloadFileInfo(i);
        const RelatedFilenameInfo& related = relator.GetAt(i);
        bool present = item.hashVerified;
        if (!present) {
            const FileLocation work = Child(jobFolder, related.GetDownloadWorkName());
            std::string actual;
            switch (VerifyHash(work, related.hashValue, related.hashAlgorithm, actual, kick)) {
            case eVerifyHashMatch:
                present = true;
                break;
            case eVerifyHashMismatch:
                ForceNonexistenceWithRetry(work);
                break;
            case eVerifyHashFileMissing: {
                std::uint32_t found = 0;
                std::string hashes;
                present = VerifyHashOfRedirectFile(jobFolder, related, targetFolder, found, hashes,
                                                   true, kick) > 0;
                break;
            }
            }
        }
        if (!present && related.hashKnown) {
            FileLocation cached;
            if (FindFileInCache(related.hashValue, related.hashAlgorithm, cached)) {
                std::string actual;
                if (VerifyHash(cached, related.hashValue, related.hashAlgorithm, actual, kick) ==
                    eVerifyHashMatch) {
                    MakeJobFolder(id, siteFolder);
                    ForceCopyFileWithRetry(cached, Child(jobFolder, related.GetDownloadWorkName()));
                    FileItem(cached).SetModificationTimeWithRetry(Now());
                    present = true;
                } else {
                    ForceNonexistenceWithRetry(cached);
                }
            }
        }
        const bool counted = Counted(related, item);
        if (counted) {
            allPresent = allPresent && present;
            estimate.totalKnown = estimate.totalKnown && item.byOrdinal;
            std::uint64_t size = 0;
            if (item.GetNumericFileSize(size)) {
                estimate.totalBytes += size;
                if (present) estimate.completedBytes += size;
            } else {
                estimate.totalKnown = false;
            }
        }
        const std::string url = UTF8ToStd(item.url.UText());
        if (item.byOrdinal)
            preparedList.AddOrdinal(url, item.sizeText, HashText(related), item.GetName(), counted,
                                    present);
        else
            preparedList.AddHashItem(url, item.sizeText, HashText(related), item.GetName(), counted,
                                     present);
        if (item.utility) preparedList.SetUtility(i);
    }
    preparedList.complete = true;
    if (allPresent) return Available;
    {
        std::lock_guard<std::recursive_mutex> hold(jobsLock);
        progress[id] = estimate;
    }
    return DownloadManager::ProcessJobRequest(id, siteFolder, preparedList, DownloadList(),
                                              configuration, precacheIds, retryEnabled, diskChecks,
                                              diskLimit, minimumFree, true);
}

DownloadManager::Status ClientDownloadManager::ClientDownloadStatus(
    std::uint64_t id, std::string_view siteFolder, DownloadList& list,
    std::uint32_t& retryWaitMinutes, DownloadHashMismatchErrorInfo& mismatches,
    bool ignoreRetryTime, std::int32_t kickKind, std::uint32_t& countBeforeRecovery) {
    Status status =
        DownloadStatus(id, siteFolder, retryWaitMinutes, countBeforeRecovery, ignoreRetryTime);
    if (status != Available) return status;
    if (!list.complete) return ReadyForRequest;
    const DownloadListRelator relator(list);
    TemporaryCpuKick kick(kickKind);
    const FileLocation jobFolder = JobFolder(id, siteFolder);
    const FileLocation targetFolder = Child(jobFolder, "named");
    for (std::uint32_t i = 0; i < list.GetCount() && status == Available; ++i) {
        const DownloadFileInfo& item = list.GetDownloadFileInfo(i);
        const RelatedFilenameInfo& related = relator.GetAt(i);
        if (related.isSynonym || related.sameNameAsEarlier || !related.hashKnown ||
            item.hashVerified)
            continue;
        std::string actual;
        const eVerifyHashResult result =
            VerifyHash(Child(jobFolder, related.GetDownloadWorkName()), related.hashValue,
                       related.hashAlgorithm, actual, kick);
        bool checked = result != eVerifyHashFileMissing;
        bool match = result == eVerifyHashMatch;
        if (!checked) {
            std::uint32_t found = 0;
            const std::uint32_t matching = VerifyHashOfRedirectFile(
                jobFolder, related, targetFolder, found, actual, true, kick);
            checked = !actual.empty();
            match = matching > 0;
        }
        if (!checked) continue;
        if (match) {
            relator.SetHashVerified(i, list);
            continue;
        }
        mismatches.AnotherBadHash(actual, i + 1);
        if (GetOptionValueBoolean(cDebugFailedDownloads)) {
            const FileLocation debug = StoragePath::GetGlobalLocation()
                                           .Child(cRESERVED_DIRECTORY_DOWNLOAD)
                                           .Child(cRESERVED_DIRECTORY_DEBUGDOWNLOAD);
            const FileLocation copy = siteFolder.empty()
                                          ? Child(debug, std::to_string(id))
                                          : Child(Child(debug, siteFolder), std::to_string(id));
            StoragePath::DeleteIfEqualToOrBelowDataLocation(copy);
            CopyDirectoryContents(jobFolder, copy);
        }
        StoragePath::DeleteIfEqualToOrBelowDataLocation(jobFolder);
        status = HashMismatch;
    }
    if (status == Available) {
        std::list<RelevantDownloadItem> needed;
        BuildNeedToDownloadFiles(jobFolder, targetFolder, list, needed, kickKind);
        if (!needed.empty()) status = ReadyForRequest;
    }
    return status;
}

void ClientDownloadManager::BuildNeedToDownloadFiles(const FileLocation& jobFolder,
                                                     const FileLocation& targetFolder,
                                                     const DownloadList& list,
                                                     std::list<RelevantDownloadItem>& needed,
                                                     std::int32_t kickKind) {
    needed.clear();
    DownloadListRelator relator(list);
    TemporaryCpuKick kick(kickKind);
    // The target files are placed in a folder of the job's own, private as the job folder.
    if (DownloadFileFacts::ExistsAt(jobFolder)) ForcePrivateDirectoryExistence(targetFolder);
    for (std::uint32_t i = 0; i < list.GetCount(); ++i) {
        const DownloadFileInfo& item = list.GetDownloadFileInfo(i);
        RelatedFilenameInfo& related = relator.GetAt(i);
        if (!Counted(related, item)) continue;
        const FileLocation work = Child(jobFolder, related.GetDownloadWorkName());
        bool need = true;
        if (DownloadFileFacts::ExistsAt(work)) {
            if (item.hashVerified) {
                related.PushTargetFilesIntoPlace(jobFolder, targetFolder, work, true, true);
                need = false;
            } else if (related.hashKnown) {
                std::string actual;
                if (VerifyHash(work, related.hashValue, related.hashAlgorithm, actual, kick) ==
                    eVerifyHashMismatch)
                    ForceNonexistenceWithRetry(work);
            }
        } else if (related.PushTargetFilesIntoPlace(jobFolder, targetFolder, FileLocation(), true,
                                                    false) == RelatedFilenameInfo::InPlace) {
            need = false;
        } else if (GetCachedFileToPrefetchLocation(jobFolder, targetFolder, related, kick)) {
            need = false;
        }
        if (!need) continue;
        RelevantDownloadItem wanted;
        wanted.url = UTF8ToStd(item.url.UText());
        wanted.hashValue = related.hashValue;
        wanted.hashAlgorithm = related.hashAlgorithm;
        wanted.size = related.size;
        wanted.name = item.GetName();
        if (item.byOrdinal) {
            wanted.byOrdinal = true;
            wanted.ordinal = item.ordinal;
            needed.push_back(wanted);
        } else {
            needed.push_front(wanted);
        }
    }
}

bool ClientDownloadManager::GetCachedFileToPrefetchLocation(const FileLocation& jobFolder,
                                                            const FileLocation& targetFolder,
                                                            const RelatedFilenameInfo& related,
                                                            TemporaryCpuKick& kick) {
    if (!related.hashKnown || related.isSynonym || related.sameNameAsEarlier) return false;
    FileLocation found;
    if (!FindFileInCache(related.hashValue, related.hashAlgorithm, found)) return false;
    std::string actual;
    if (VerifyHash(found, related.hashValue, related.hashAlgorithm, actual, kick) !=
        eVerifyHashMatch) {
        ForceNonexistenceWithRetry(found);
        return false;
    }
    CreateDirectoryTree(jobFolder.Parent());
    ForcePrivateDirectoryExistence(jobFolder);
    ForcePrivateDirectoryExistence(targetFolder);
    RelatedFilenameInfo placing = related;
    placing.PushTargetFilesIntoPlace(jobFolder, targetFolder, found, true, false);
    FileItem(found).SetModificationTimeWithRetry(Now());
    return true;
}

std::uint64_t ClientDownloadManager::GetActualDownloadSize(const DownloadList& list,
                                                           std::uint64_t knownSize) const {
    if (knownSize == cUnknownSize) return cUnknownSize;
    const DownloadListRelator relator(list);
    std::uint64_t sum = 0;
    for (std::uint32_t i = 0; i < list.GetCount() && sum != cUnknownSize; ++i) {
        const DownloadFileInfo& item = list.GetDownloadFileInfo(i);
        const RelatedFilenameInfo& related = relator.GetAt(i);
        if (!Counted(related, item)) continue;
        FileLocation cached;
        if (related.hashKnown && FindFileInCache(related.hashValue, related.hashAlgorithm, cached))
            continue;
        std::uint64_t size = 0;
        if (!item.GetNumericFileSize(size)) {
            sum = cUnknownSize;
            break;
        }
        sum = size > cUnknownSize - sum ? cUnknownSize : sum + size;
    }
    return std::max(sum, knownSize);
}

bool ClientDownloadManager::MoveFiles(std::uint64_t id, std::string_view siteFolder,
                                      const FileLocation& destination) {
    if (siteFolder.empty()) return false;
    ForceDirectoryExistenceWithRetry(destination);
    // What the action runs from here is writable by the agent alone.
    SetActionFolderMode(destination);
    const FileLocation jobFolder = JobFolder(id, siteFolder);
    FileLoop loop;
    loop.InspectorStart(Child(jobFolder, "named"), U8(""), true, true, true);
    std::list<FileLocation> files;
    for (; loop.Unfinished(); ++loop) {
        const UnixPlatform::FileItem& item = loop.Current();
        if (item.Info().State() == UnixPlatform::UnixFileInfo::entry && S_ISREG(item.Info().Mode()))
            files.push_back(item.Location());
    }
    for (const FileLocation& file : files) {
        const FileLocation target = destination.Child(file.Name().NameURef());
        ForceMoveFileWithRetry(file, target);
        SetActionFileMode(target);
    }
    StoragePath::DeleteIfEqualToOrBelowDataLocation(jobFolder);
    return true;
}

ClientDownloadManager::TransferProgress
ClientDownloadManager::GetTransferProgressEstimate(std::uint64_t id) const {
    std::lock_guard<std::recursive_mutex> hold(jobsLock);
    TransferProgress estimate;
    const auto entry = progress.find(id);
    if (entry != progress.end()) estimate = entry->second;
    const ThreadableRef job = GetActiveDownloadRef(id);
    if (job.GetThreadable() != nullptr && !job.GetFinished())
        estimate.currentFileBytes = JobOf(job)->GetCurrentFileProgress();
    return estimate;
}

void ClientDownloadManager::AddToTransferProgress(std::uint64_t id, std::int64_t bytes) {
    std::lock_guard<std::recursive_mutex> hold(jobsLock);
    const auto entry = progress.find(id);
    if (entry == progress.end()) return;
    entry->second.completedBytes += static_cast<std::uint64_t>(bytes);
    entry->second.currentFileBytes = 0;
}

void ClientDownloadManager::SetPendingProgress(std::uint64_t id, std::int64_t bytes) {
    std::lock_guard<std::recursive_mutex> hold(jobsLock);
    const auto entry = progress.find(id);
    if (entry != progress.end()) entry->second.currentFileBytes = static_cast<std::uint64_t>(bytes);
}

void ClientDownloadManager::RemoveTransferProgress(std::uint64_t id) {
    std::lock_guard<std::recursive_mutex> hold(jobsLock);
    progress.erase(id);
}

void ClientDownloadManager::Cancel(std::uint64_t id, std::string_view siteFolder) {
    RemoveTransferProgress(id);
    DownloadManager::Cancel(id, siteFolder);
}

void ClientDownloadManager::DropInactiveProgress() {
    std::function<bool(std::uint64_t)> active;
    {
        std::lock_guard<std::mutex> hold(ActiveTestLock());
        active = ActiveTest();
    }
    std::list<std::uint64_t> ids;
    {
        std::lock_guard<std::recursive_mutex> hold(jobsLock);
        for (const auto& entry : progress)
            ids.push_back(entry.first);
    }
    for (std::uint64_t id : ids)
        if (!active || !active(id)) RemoveTransferProgress(id);
}
