// ClientDownloadManager: the agent's download manager (DownloadManager.h) as the driver and the
// action manager reach it, through ClientDownloadManager::The(). Its jobs run with the agent's
// download plug-ins; each pass of the loop reaps one ended job.
//
// The work operations are virtual, so that a test can install its own manager (Install) and see
// what the driver asks of it. Main thread only.
//
// Beside it: the download configuration of an action with its choice of sources, the record of a
// file an action still needs and the direct-download subnet list. The manager holds the download
// plug-ins (ClientDownloadPluginManager.h) its jobs (JobThread.h) may run.
#pragma once

#include "agent/actions/downloads/ClientDownloadPluginManager.h"
#include "agent/actions/downloads/DownloadManager.h"
#include "agent/net/http/auth/ClientAuthenticationCredentials.h"
#include "foundation/core/time/Instant.h"
#include "foundation/core/time/TimeInterval.h"
#include "foundation/formats/url/URL.h"
#include "foundation/io/fileio/FileItem.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/io/net/ResolveHostAddressesOrderingMode.h"

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <string>
#include <string_view>

class DownloadHashMismatchErrorInfo;
class DownloadList;
class IPAddressUnified;
class RelatedFilenameInfo;
class TemporaryCpuKick;
struct RelevantDownloadItem;
class VornhiveDownloadConfiguration;

class ClientDownloadManager : public DownloadManager {
public:
    ClientDownloadManager() = default;
    virtual ~ClientDownloadManager();
    ClientDownloadManager(const ClientDownloadManager&) = delete;
    ClientDownloadManager& operator=(const ClientDownloadManager&) = delete;

    // The installed manager; the agent's own, made on the first call, until one is installed.
    static ClientDownloadManager& The();
    // Puts `manager` in place of the agent's own (null: back to it); the caller keeps it alive.
    static void Install(ClientDownloadManager* manager);

    // The download cache's root with its "Utilities" and "Downloads" folders, and the peer
    // cache; each is made 0700 (the job folders: SetStoragePath).
    void SetCacheLoc(const FileLocation& folder);
    void SetVornhiveCacheLoc(const FileLocation& folder);
    const FileLocation& GetCacheLoc() const { return cacheRoot; }
    const FileLocation& GetVornhiveCacheLoc() const { return vornhiveCache; }
    const FileLocation& GetUtilityCache() const { return utilityCache; }
    const FileLocation& GetDownloadCache() const { return downloadCache; }
    // The download plug-ins every job of this manager may run.
    ClientDownloadPluginManager& GetPluginManager() { return pluginManager; }

    // One pass of download work. `actionId` receives the id of an action whose downloads have
    // all finished (0: none), `blocked` whether jobs wait for the busy flag to clear.
    virtual void DoClientWork(std::uint64_t& actionId, bool& blocked);
    // Holds every job (quiet mode); a held job stays held until it ends.
    virtual void Pause() { DownloadManager::Pause(); }
    // Cancels every job and clears the job folders (client reset).
    virtual void Reset() { DownloadManager::Reset(); }
    // Ends the running ordinary jobs whose last transfer was direct (`direct`) or from the
    // relay (not `direct`), each with a line in the client log; the thin job runs on.
    virtual void CancelOngoingDownloads(bool direct);
    // Whether a download job is held.
    virtual bool ExistsActiveJob() const { return DownloadManager::ExistsActiveJob(); }

    // A job thread that may run the agent's download plug-ins.
    JobThread* CreateJobThread(std::uint64_t id, const DownloadList& list,
                               const FileLocation& jobFolder,
                               const DownloadConfiguration& configuration,
                               const std::list<std::uint64_t>& precacheIds, bool retryEnabled,
                               bool diskChecks, std::uint64_t diskLimit, std::uint64_t minimumFree,
                               bool passThroughFlag) override;
    // A reference to the action's running job (the thin job first), or an empty one.
    ThreadableRef GetActiveDownloadRef(std::uint64_t id) const;

    using DownloadManager::ProcessJobRequest;
    // Prepares `list` into `preparedList` (files verified in the job folder or taken from the
    // cache are already present) and starts a job for the rest: Available when nothing is left
    // to fetch (no job), else what the base request answers. `kickKind` selects the CPU kick.
    Status ProcessJobRequest(std::uint64_t id, std::string_view siteFolder,
                             const DownloadList& list, DownloadList& preparedList,
                             const DownloadConfiguration& configuration, bool retryEnabled,
                             bool diskChecks, std::uint64_t diskLimit, std::uint64_t minimumFree,
                             std::int32_t kickKind, const std::list<std::uint64_t>& precacheIds);
    // The base status; a success counts only when every downloaded file matches its hash (a
    // mismatch goes to `mismatches` with its 1-based position, and the job folder is deleted)
    // and every target file is in place.
    Status ClientDownloadStatus(std::uint64_t id, std::string_view siteFolder, DownloadList& list,
                                std::uint32_t& retryWaitMinutes,
                                DownloadHashMismatchErrorInfo& mismatches, bool ignoreRetryTime,
                                std::int32_t kickKind, std::uint32_t& countBeforeRecovery);
    // The downloads still missing: dynamic items first (latest first), then by ordinal.
    void BuildNeedToDownloadFiles(const FileLocation& jobFolder, const FileLocation& targetFolder,
                                  const DownloadList& list, std::list<RelevantDownloadItem>& needed,
                                  std::int32_t kickKind);
    // The bytes still to fetch, at least `knownSize`; the largest value when unknown.
    std::uint64_t GetActualDownloadSize(const DownloadList& list, std::uint64_t knownSize) const;
    // Moves the plain files of the job's "named" folder to `destination` and deletes the job
    // folder; false (nothing moved) for the empty site folder.
    bool MoveFiles(std::uint64_t id, std::string_view siteFolder, const FileLocation& destination);
    // A cached copy of a download placed under its target names; false when none matched.
    bool GetCachedFileToPrefetchLocation(const FileLocation& jobFolder,
                                         const FileLocation& targetFolder,
                                         const RelatedFilenameInfo& related,
                                         TemporaryCpuKick& kick);

    struct TransferProgress {
        std::uint64_t completedBytes = 0;
        std::uint64_t currentFileBytes = 0;
        std::uint64_t totalBytes = 0;
        bool totalKnown = false;
    };
    // Safe from any thread.
    TransferProgress GetTransferProgressEstimate(std::uint64_t id) const;
    void AddToTransferProgress(std::uint64_t id, std::int64_t bytes);
    void SetPendingProgress(std::uint64_t id, std::int64_t bytes);
    void RemoveTransferProgress(std::uint64_t id);
    // Forgets the action's progress, then cancels its job or deletes its folder.
    void Cancel(std::uint64_t id, std::string_view siteFolder);
    // Whether an action, or the group it belongs to, is active; the progress of others is
    // dropped at each pass. Set by the action manager; none: nothing is active.
    static void SetActiveTest(std::function<bool(std::uint64_t)> test);

    // How a file enters a cache: moved (a source the cache holds already is deleted) or copied.
    enum SourceDisposition : std::uint32_t { MoveSource = 0, CopySource = 1 };
    // The cached copy of the content with this hash: "Utilities", then "Downloads" (by
    // MakeFilenameFromHash), then the peer cache (by the hash as given). Content is not checked;
    // a value that is not one digest of its algorithm (IsHashValueOfItsDigest) finds nothing.
    bool FindFileInCache(std::string_view hashValue, std::string_view hashAlgorithm,
                         FileLocation& found) const;
    // Puts `source` at `destination` in a cache, first making room in the peer cache for a
    // `limit` or a `minimumFree`; a file already cached is only touched (and a moved source
    // deleted). True when the file was copied or moved in. A copy appears under its name only
    // whole; one that fails (a full disk) leaves nothing, is logged and answers false. A move
    // that fails throws its file error (a move across file systems takes its copy away again).
    bool AddOrTouchFile(const FileLocation& source, const FileLocation& destination,
                        std::uint64_t limit, std::uint64_t minimumFree, std::uint64_t minimumKeep,
                        SourceDisposition disposition, TimeInterval minimumAge,
                        TimeInterval maximumAge);
    // Keeps a copy of a file a finished action still holds (none without a hash algorithm, nor
    // for a value that is not one digest of it).
    void AddOrTouchPostActionFile(const FileLocation& file, bool isUtility,
                                  std::string_view hashValue, std::string_view hashAlgorithm);
    // Offers the file to peers from the peer cache, within its limits.
    void AddOrTouchVornhiveFile(const FileLocation& source, std::string_view hashValue,
                                SourceDisposition disposition);
    // The hourly cleanup: the utility, download and peer caches, in that order.
    void CleanUpOldCacheFiles();
    void CleanUtilityCache();
    void CleanDownloadCache();
    // The plain files of the peer cache into `files`; answers their total size.
    std::uint64_t MakePeerUsedList(std::list<FileItem>& files) const;
    // The peer cache down to `limit` bytes; false when it stays above.
    bool CleanVornhiveCache(std::uint64_t limit);
    // The clock of the hourly cleanup (empty: the system's).
    static void SetClock(std::function<Instant()> clock);
    static Instant Now();

    // Hands the required files of an action's list, from its job's "named" folder, to the peer
    // cache, when this agent shares with its peers.
    virtual void AddListToVornhiveCache(std::string_view siteFolder, std::uint64_t actionId,
                                        const DownloadList& list, SourceDisposition disposition);

private:
    void DropInactiveProgress();

    FileLocation utilityCache, downloadCache, cacheRoot, vornhiveCache;
    // Guarded by jobsLock, as the jobs are.
    std::map<std::uint64_t, TransferProgress> progress;
    // The last hourly cleanup; 0 before the first.
    Instant lastCleanUp;
    ClientDownloadPluginManager pluginManager;
};

// The download settings of one action: where its files may come from (the peer cache, the relay's
// recovery folder, its mirror folder, the file's own URL), the rules of direct downloads, the
// proxy, TLS and client-authentication settings and the CA settings of direct downloads. The
// action manager fills one per action; each job keeps its own copy and asks it, file by file,
// for the source to try. Every URL it hands out, except a peer's, passes the port-redirection
// tunnel of the download objects (Download::SetPortRedirectionTunnel), the one tunnel setting
// of the process. One thread at a time.
class DownloadConfiguration {
public:
    DownloadConfiguration() = default;

    // Both ports non-zero turn the tunnel on for every download; anything else turns it off.
    // Start-up sets it once.
    static void SetPortRedirectionTunnel(std::uint32_t source, std::uint32_t destination);
    static void SetUseUrlMoniker(bool value) { useURLMoniker = value; }
    static bool GetUseUrlMoniker() { return useURLMoniker; }
    static void SetUseDownloadService(bool value) { useDownloadService = value; }
    static bool GetUseDownloadService() { return useDownloadService; }

    void SetMirrorUrl(const URL& url, std::uint64_t actionId);
    void SetRecoveryUrl(const URL& url, std::uint64_t actionId);
    // The next call of GetNextSource starts over.
    void ResetSourceList() { sourceIndex = 0; }
    // The one source of a file since ResetSourceList: the peer cache's URL (fromPeer), the
    // recovery folder, the file's own URL when it may be fetched directly, or the mirror folder;
    // by ordinal "{folder}/{action id}/{work name}", by hash "{folder}/{algorithm}/{hash}". False
    // when the file has had its source or has none, with the reason in `note` for the latter.
    bool GetNextSource(URL& source, bool byOrdinal, std::string_view workName, const URL& fileUrl,
                       std::string_view hashValue, std::string_view hashAlgorithm, bool& fromPeer,
                       std::string& note);
    // The mirror URL of a file named by its hash, for download plug-ins; false without a mirror
    // or a hash ("null" in any case counts as none).
    bool GetDynamicSource(URL& source, std::string_view hashValue,
                          std::string_view hashAlgorithm) const;
    // Every URL may be fetched directly; never while recovering through the relay.
    bool GetDownloadDirectEnabled() const;
    // The URL's host matches an item of the direct-download domain list (never while
    // recovering); any failure answers false.
    bool IsInDomainlist(std::string_view url) const;
    // The URL's scheme is http or https (any case).
    static bool CanDownloadDirect(std::string_view url);
    // The file may be fetched from its own URL: the subnet allows it, a direct rule allows it and
    // the scheme is http or https.
    bool IsDownloadDirect(std::string_view url) const;
    // The recovery folder is in force.
    bool InRecoveryMode() const { return recoveryLimit > 0 && !recoveryUrl.UText().IsEmpty(); }

    URL mirrorUrl;
    std::uint64_t mirrorActionId = 0;
    URL recoveryUrl;
    std::uint64_t recoveryActionId = 0;
    // The direct-recovery retry limit; 0 turns recovery through the relay off.
    std::uint32_t recoveryLimit = 0;
    std::uint32_t sourceIndex = 0;
    std::string proxyUser;
    std::string proxyPassword;
    std::string proxyDomain;
    std::string proxyServer;
    std::uint16_t proxyPort = 0;
    bool encryptedProxyCredInUse = false;
    bool requireTLS12 = false;
    bool downloadDirectEnabled = false;
    // Host patterns separated by ";".
    std::string directDomainList;
    // The address the agent is connected from lies in a direct-download subnet.
    bool directSubnetOk = false;
    ResolveHostAddressesOrderingMode ipFamilyPreferred = ResolveHostAddressesOrderingMode{0};
    ClientAuthenticationCredentials clientCredentials;
    // The peer cache's interface for a peer-sharing action (not owned), else null.
    VornhiveDownloadConfiguration* peerConfiguration = nullptr;
    bool untrustedSitesAllowed = false;
    std::string caCertDirectory;
    bool ignoreDefaultCaCerts = false;
    std::string caCertPath;

private:
    static inline bool useURLMoniker = false;
    static inline bool useDownloadService = false;
};

// The URL text moved through the port-redirection tunnel when it is on, else unchanged.
void TransformURL(std::string_view urlText, URL& out);
// Whether `text` matches the wildcard `pattern` byte by byte, case-sensitive: "*" any run of
// bytes ("*" matches the empty text, "**" does not), "?" any one byte.
bool Match(std::string_view pattern, std::string_view text);

// The name of a file in the utility and download caches: "{algorithm}_{value}" with the value in
// lower case (at most 129 characters of it); the value alone for "sha1" in any case.
std::string MakeFilenameFromHash(std::string_view hashValue, std::string_view hashAlgorithm);
// -1 when `a` was used before `b`, 1 when after, 0 at the same second.
int SortByModificationTime(const FileItem& a, const FileItem& b);
// Removes files of one folder, oldest use first (a stable order: equal times as listed): every
// file older than `maximumAge`, then more until at most `limit` bytes of `total` remain, never
// leaving fewer than `minimumKeep` files nor removing one used within `minimumAge`. True when
// at most `limit` bytes remain.
bool CleanLRU(std::list<FileItem>& files, std::uint64_t limit, std::uint64_t& total,
              std::uint64_t minimumKeep, TimeInterval minimumAge, TimeInterval maximumAge,
              Instant now);

// One file an action still needs, in the action's download order.
struct RelevantDownloadItem {
    std::string url;
    std::string hashValue;
    std::string hashAlgorithm;
    std::uint64_t size = 0;
    std::string name;
    bool byOrdinal = false;
    std::uint32_t ordinal = 0;
};

// Whether downloads may go to their sources directly from the relay now selected: true at once
// while the agent is unregistered, otherwise as the direct-download subnet list setting decides.
// When it is false after a relay change the loop cancels the ongoing downloads.
bool CheckDownloadDirectSubnetList(std::uint64_t actionId);
// Whether `address` lies strictly inside one of the ";"-separated subnets of `list`; each answer
// and each unreadable item is written to the action's download log.
bool AddressInDirectSubnetList(std::string_view list, const IPAddressUnified& address,
                               std::uint64_t actionId);
