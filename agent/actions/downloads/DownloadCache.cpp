// The download cache ("Utilities" and "Downloads" under the cache root, named by hash) and the
// peer cache (named by the hash as given), with their least-recently-used cleanups.
#include "agent/actions/downloads/ClientDownloadManager.h"

#include "agent/actions/downloads/DownloadFileFacts.h"
#include "agent/actions/downloads/DownloadList.h"
#include "agent/actions/downloads/DownloadManager.h"
#include "agent/actions/downloads/HashValueForm.h"
#include "agent/actions/downloads/RelatedFilenameInfo.h"
#include "agent/actions/downloads/WholeFileCopy.h"
#include "agent/control/log/AgentLog.h"
#include "agent/net/peers/VornhiveDownloadCache.h"
#include "agent/settings/options/OptionCache.h"
#include "files/operations/UnixFilePermissions.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/fileio/FileLoop.h"
#include "foundation/io/fileio/FileOperations.h"
#include "foundation/io/fileio/FileRetry.h"

#include <sys/stat.h>

#include <algorithm>
#include <limits>
#include <mutex>
#include <vector>

namespace {

constexpr std::uint64_t cMiB = 1048576;
constexpr NumericOptionId cUtilitiesCacheLimitMB = 50;
constexpr NumericOptionId cDownloadsCacheLimitMB = 51;
constexpr NumericOptionId cVornhiveCacheLimitMB = 96;
constexpr NumericOptionId cVornhiveMinimumDiskFreeMB = 97;
constexpr NumericOptionId cVornhiveMinimumCacheDays = 98;
constexpr NumericOptionId cVornhiveMaximumCacheDays = 99;

std::uint64_t MiBOption(NumericOptionId id) {
    return static_cast<std::uint64_t>(GetOptionValueNumeric(id)) * cMiB;
}

TimeInterval DaysOption(NumericOptionId id) {
    return TimeInterval(static_cast<std::int64_t>(GetOptionValueNumeric(id)) *
                        TimeInterval::Day().Microseconds());
}

std::mutex& CacheClockLock() {
    static std::mutex lock;
    return lock;
}

std::function<Instant()>& CacheClock() {
    static std::function<Instant()> clock;
    return clock;
}

// now − age, no earlier than the first instant.
Instant Before(Instant now, TimeInterval age) {
    std::int64_t result = 0;
    if (__builtin_sub_overflow(now.Microseconds(), age.Microseconds(), &result))
        return Instant::First();
    return Instant(result);
}

// The plain files (not links, not folders) of `folder`, in listing order, and their total size.
std::uint64_t PlainFilesOf(const FileLocation& folder, std::list<FileItem>& files) {
    std::uint64_t total = 0;
    if (folder.IsEmpty()) return total;
    FileLoop loop;
    loop.InspectorStart(folder, U8(""), true, true, true);
    for (; loop.Unfinished(); ++loop) {
        const UnixPlatform::FileItem& item = loop.Current();
        if (item.Info().State() != UnixPlatform::UnixFileInfo::entry ||
            !S_ISREG(item.Info().Mode()))
            continue;
        files.emplace_back(item);
        total += item.Info().Size();
    }
    return total;
}

std::string FailureText() {
    try {
        throw;
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "unknown failure";
    }
}

bool IsSha1(std::string_view algorithm) {
    if (algorithm.size() != 4) return false;
    std::string lower(algorithm);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower == "sha1";
}

} // namespace

std::string MakeFilenameFromHash(std::string_view hashValue, std::string_view hashAlgorithm) {
    std::string value(hashValue.substr(0, 129));
    for (char& c : value)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (IsSha1(hashAlgorithm)) return value;
    return std::string(hashAlgorithm) + "_" + value;
}

int SortByModificationTime(const FileItem& a, const FileItem& b) {
    const Instant first = a.Info().ModificationTime();
    const Instant second = b.Info().ModificationTime();
    if (first < second) return -1;
    if (second < first) return 1;
    return 0;
}

bool CleanLRU(std::list<FileItem>& files, std::uint64_t limit, std::uint64_t& total,
              std::uint64_t minimumKeep, TimeInterval minimumAge, TimeInterval maximumAge,
              Instant now) {
    // std::list::sort is a stable merge sort: equal times keep the listing's order.
    files.sort(
        [](const FileItem& a, const FileItem& b) { return SortByModificationTime(a, b) < 0; });
    std::uint64_t count = files.size();
    const Instant tooOld = Before(now, maximumAge);
    for (const FileItem& file : files) {
        if (file.Info().ModificationTime() > tooOld) break;
        if (DownloadFileFacts::ExistsAt(file.Location())) {
            ForceNonexistence(file.Location());
            total -= std::min(total, file.Info().Size());
        }
    }
    const Instant tooYoung = Before(now, minimumAge);
    for (const FileItem& file : files) {
        if (count <= minimumKeep || total <= limit) break;
        if (file.Info().ModificationTime() > tooYoung) break;
        --count;
        if (DownloadFileFacts::ExistsAt(file.Location())) {
            ForceNonexistence(file.Location());
            total -= std::min(total, file.Info().Size());
        }
    }
    return total <= limit;
}

void ClientDownloadManager::SetClock(std::function<Instant()> clock) {
    std::lock_guard<std::mutex> hold(CacheClockLock());
    CacheClock() = std::move(clock);
}

Instant ClientDownloadManager::Now() {
    std::lock_guard<std::mutex> hold(CacheClockLock());
    return CacheClock() ? CacheClock()() : Instant::Now();
}

void ClientDownloadManager::SetCacheLoc(const FileLocation& folder) {
    cacheRoot = folder;
    utilityCache = folder.Child(U8("Utilities"));
    downloadCache = folder.Child(U8("Downloads"));
    for (const FileLocation* location : {&cacheRoot, &utilityCache, &downloadCache})
        ForcePrivateDirectoryExistence(*location);
}

void ClientDownloadManager::SetVornhiveCacheLoc(const FileLocation& folder) {
    vornhiveCache = folder;
    ForcePrivateDirectoryExistence(folder);
}

bool ClientDownloadManager::FindFileInCache(std::string_view hashValue,
                                            std::string_view hashAlgorithm,
                                            FileLocation& found) const {
    // Only a digest of its algorithm names a cache file: any other value could name a file
    // elsewhere, which the caller would delete as a cached copy that does not match.
    if (!IsHashValueOfItsDigest(hashAlgorithm, hashValue)) return false;
    const std::string name = MakeFilenameFromHash(hashValue, hashAlgorithm);
    std::vector<FileLocation> candidates;
    if (!utilityCache.IsEmpty()) candidates.push_back(utilityCache.Child(StdToUTF8Ref(name)));
    if (!downloadCache.IsEmpty()) candidates.push_back(downloadCache.Child(StdToUTF8Ref(name)));
    if (!vornhiveCache.IsEmpty())
        candidates.push_back(vornhiveCache.Child(StdToUTF8Ref(hashValue)));
    for (const FileLocation& candidate : candidates) {
        if (DownloadFileFacts::ExistsAt(candidate)) {
            found = candidate;
            return true;
        }
    }
    return false;
}

bool ClientDownloadManager::AddOrTouchFile(const FileLocation& source,
                                           const FileLocation& destination, std::uint64_t limit,
                                           std::uint64_t minimumFree, std::uint64_t minimumKeep,
                                           SourceDisposition disposition, TimeInterval minimumAge,
                                           TimeInterval maximumAge) {
    if (DownloadFileFacts::ExistsAt(destination)) {
        FileItem(destination).SetModificationTimeWithRetry(Now());
        if (disposition == MoveSource) DeleteFileWithRetry(source);
        return false;
    }
    if ((limit != 0 || minimumFree != 0) && DownloadFileFacts::ExistsAt(source)) {
        const std::uint64_t size = DownloadFileFacts::SizeAt(source);
        if (limit != 0) {
            if (size > limit) return false;
            if (!CleanVornhiveCache(limit - size)) return false;
        }
        if (minimumFree != 0) {
            const std::uint64_t free = CalculateFreeSpace(destination.Parent());
            const std::uint64_t need = minimumFree + size;
            if (free < need) {
                std::list<FileItem> files;
                std::uint64_t total = MakePeerUsedList(files);
                if (free + total < need) return false;
                if (!CleanLRU(files, free + total - need, total, minimumKeep, minimumAge,
                              maximumAge, Now()))
                    return false;
            }
        }
    }
    if (disposition == MoveSource) {
        ForceMoveFileWithRetry(source, destination);
        return true;
    }
    // A file under its hash name is always whole: a copy that fails (a full disk) leaves
    // nothing, and the caller goes on without the cached copy.
    try {
        CopyFileWhole(source, destination);
    } catch (...) {
        Log::MakeEntry("Download cache: no copy kept of " +
                       UTF8ToStd(source.GetDisplayPath().Ref()) + " as " +
                       UTF8ToStd(destination.GetDisplayPath().Ref()) + ": " + FailureText());
        return false;
    }
    return true;
}

void ClientDownloadManager::AddOrTouchPostActionFile(const FileLocation& file, bool isUtility,
                                                     std::string_view hashValue,
                                                     std::string_view hashAlgorithm) {
    if (hashAlgorithm.empty() || !IsHashValueOfItsDigest(hashAlgorithm, hashValue)) return;
    const FileLocation& folder = isUtility ? utilityCache : downloadCache;
    const FileLocation destination =
        folder.Child(StdToUTF8Ref(MakeFilenameFromHash(hashValue, hashAlgorithm)));
    AddOrTouchFile(file, destination, 0, 0, 1, CopySource, TimeInterval::Day(),
                   TimeInterval::Greatest());
}

void ClientDownloadManager::AddOrTouchVornhiveFile(const FileLocation& source,
                                                   std::string_view hashValue,
                                                   SourceDisposition disposition) {
    if (hashValue.empty() || hashValue == "." || hashValue == ".." ||
        hashValue.find('/') != std::string_view::npos)
        return;
    const FileLocation destination = vornhiveCache.Child(StdToUTF8Ref(hashValue));
    if (AddOrTouchFile(source, destination, MiBOption(cVornhiveCacheLimitMB),
                       MiBOption(cVornhiveMinimumDiskFreeMB), 0, disposition,
                       DaysOption(cVornhiveMinimumCacheDays),
                       DaysOption(cVornhiveMaximumCacheDays)))
        VornhiveDownloadCache::The().PeerDownloadFileComplete(hashValue);
}

std::uint64_t ClientDownloadManager::MakePeerUsedList(std::list<FileItem>& files) const {
    return PlainFilesOf(vornhiveCache, files);
}

bool ClientDownloadManager::CleanVornhiveCache(std::uint64_t limit) {
    std::list<FileItem> files;
    std::uint64_t total = MakePeerUsedList(files);
    return CleanLRU(files, limit, total, 0, DaysOption(cVornhiveMinimumCacheDays),
                    DaysOption(cVornhiveMaximumCacheDays), Now());
}

void ClientDownloadManager::CleanUtilityCache() {
    std::list<FileItem> files;
    std::uint64_t total = PlainFilesOf(utilityCache, files);
    CleanLRU(files, MiBOption(cUtilitiesCacheLimitMB), total, 1, TimeInterval::Day(),
             TimeInterval::Greatest(), Now());
}

void ClientDownloadManager::CleanDownloadCache() {
    std::list<FileItem> files;
    std::uint64_t total = PlainFilesOf(downloadCache, files);
    CleanLRU(files, MiBOption(cDownloadsCacheLimitMB), total, 1, TimeInterval::Day(),
             TimeInterval::Greatest(), Now());
}

void ClientDownloadManager::CleanUpOldCacheFiles() {
    CleanUtilityCache();
    CleanDownloadCache();
    CleanVornhiveCache(MiBOption(cVornhiveCacheLimitMB));
}

void ClientDownloadManager::AddListToVornhiveCache(std::string_view siteFolder,
                                                   std::uint64_t actionId, const DownloadList& list,
                                                   SourceDisposition disposition) {
    if (!VornhiveDownloadCache::The().IsPeerClientActive()) return;
    const FileLocation targetFolder = JobFolder(actionId, siteFolder).Child(U8("named"));
    const DownloadListRelator relator(list);
    for (std::uint32_t i = 0; i < list.GetCount(); ++i) {
        const DownloadFileInfo& item = list.GetDownloadFileInfo(i);
        if (item.hashValue.empty() || !item.required) continue;
        const DownloadNameOfFile& first = relator.GetAt(i).GetAt(0);
        if (first.name.empty()) continue;
        const FileName name = first.AsFileName();
        AddOrTouchVornhiveFile(targetFolder.Child(name.NameURef()), item.hashValue, disposition);
    }
}
