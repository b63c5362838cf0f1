// Site: one subscribed site, and the process-wide list of them, Site::m_list, with the mailbox
// site first. A site holds its name, locator URL and kind, its folders, its chain of content files
// (MessageFileOwner), its version, gather state and statistics, and its omitted-file list; the
// site map holds an entry that mirrors a few of these values, which the setters keep current.
// Every site is created with CreateSite (directly, or by Load at start-up) and destroyed by
// DeleteSite (for good: rows, folder and site-map entry go), ReleaseAll or DestroyAll (the object
// only). All of it runs on the main thread.
//
// The same class holds the site database shared by all sites, "SiteData.db" in the data folder:
// opening and tuning a connection, its schema, the one shared connection with its fifteen
// prepared statements and the deletion of a site's rows. Every SQLite failure leaves as
// SQLite::Error; integer columns out of range as std::out_of_range.
//
// The connection waits for other writers through a busy handler without limit, and both the
// busy and the progress handler first let the agent's CPU budget pace the work (Hooks); when
// that budget throws, the statement in progress fails instead.
#pragma once

#include "agent/sites/SiteMap.h"
#include "agent/sites/SiteType.h"
#include "agent/sites/content/MessageFileOwner.h"
#include "agent/sites/filelist/OmittedFileList.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/time/Instant.h"
#include "foundation/formats/sqlite/AutoDatabase.h"
#include "foundation/formats/sqlite/AutoStmt.h"
#include "foundation/formats/url/URL.h"
#include "foundation/io/fileio/FileReadingPath.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/text/strings/AutoUString.h"
#include "foundation/text/strings/CopiedUString.h"
#include "foundation/text/versions/ManyVersion.h"
#include "foundation/text/versions/WinVersion.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class ChecksumReceiver;
class FileLocation;
class MastheadRelevanceGuard;
class MessageFile;
class SideLinedState;
enum class MastheadType : std::uint32_t;

// What the gather scheduler is to do after the next gather of a site; its bits are the
// scheduler's.
using GatherAfterActionFlags = std::uint32_t;

// A locator with no "/" in it has no site tag.
class BadSiteURL : public DebuggableException {};
// A site's rows do not add up to their stored check value.
class InvalidCRC : public DebuggableException {};
// A site has notation rows but no file rows.
class SiteDataDBMismatch : public DebuggableException {};
// The masthead of a site is not relevant to this computer.
class MastheadNotRelevant {};

// The gather and evaluation statistics of a site.
class SiteStatistics {
public:
    Instant startDate = Instant::Now();
    // The last successful gather.
    Instant lastDate;
    Instant lastScheduled;
    std::int64_t totalEvaluationTime = 0;
    std::uint32_t numberOfEvaluations = 0;
    // Whether the last gather succeeded.
    bool lastStatus = true;
    // Gathers failed in a row.
    std::uint32_t failuresCount = 0;
    std::uint32_t skipGatheringCount = 0;
};

class Site : public MessageFileOwner {
public:
    // ---- The list of sites ----

    // A new site, listed and with its folders made and its site-map entry added; null, creating
    // nothing, when the name is not available. Throws what the file layer or the site map throws
    // (the half-made site is taken out again).
    static Site* CreateSite(const SiteType& type, const URL& locator, const UStringRef<UTF8>& name,
                            const UStringRef<UTF8>& replyTo);
    // False for the empty name and for the name of a listed site, compared without case.
    static bool SiteNameAvailable(const UStringRef<UTF8>& name);
    static Site* FindSite(const URL& locator);
    static Site* FindSiteWithName(const UStringRef<UTF8>& name);
    // The first listed site of the mailbox type.
    static Site* FindMailboxSite();
    static std::uint32_t Count();
    // Destroys the site and erases its rows, its folder and its site-map entry, in that order;
    // a failing step ends the erasure and is dropped, so this always returns.
    static void DeleteSite(Site& site) noexcept;
    // Removes the whole folder of the site `name`; a failure is dropped.
    static void DeleteAllFilesInSiteDirectory(const UStringRef<UTF8>& name) noexcept;
    // Destroy every listed object; their stored data stays.
    static void ReleaseAll();
    static void DestroyAll();
    // A stored date (seconds since 1970) that cannot be right: not 0 and before 1997-12-25.
    static bool IsBadDate(std::uint64_t seconds);
    // The list order: a name with the mailbox prefix (any case) first, then byte order.
    static bool CompareSiteMailboxFirst(const UStringRef<UTF8>& a, const UStringRef<UTF8>& b);

    // Tests: called with each file or folder the destructor is about to delete; it may throw to
    // make that deletion fail (the tests run as root, whom file modes do not stop).
    using DeletionSeam = std::function<void(const FileLocation&)>;
    static void SetDeletionSeamForTests(DeletionSeam seam);

    // ---- Load and save ----

    // Loads the site `name` from the site database (migrating older stored forms on the way)
    // and lists it; `actionSite` is the loaded master action site (null while loading that one).
    // Null when the site's masthead names another gather URL: the site is then deleted. A site
    // whose rows fail a check is erased (rows, folder, site-map entry) and the failure rethrown;
    // one whose masthead is not relevant (MastheadNotRelevant) or whose loading meets a database
    // error (SQLite::Error) is only dropped (object and site-map entry): its rows and folder
    // stay, so it comes back at the next start.
    static Site* Load(const UStringRef<UTF8>& name, Site* actionSite, std::uint64_t computerId);
    // Saves the site at its site-map position; nothing for a site the site map does not know.
    // Never throws: a failure is written to the debug log.
    void Save(std::uint64_t computerId) noexcept;
    // Writes the site's rows in one transaction; throws on failure, which leaves the stored
    // rows as they were and the site changed.
    void Save(std::uint32_t position, std::uint64_t computerId);
    // Rebuilds the content files from their rows and feeds the message-file sum to `site`.
    void ReadSiteMessageFileInfo(sqlite3* db, ChecksumReceiver& site);
    // Rewrites the file rows, side-lined rows and notations and feeds the message-file sum.
    void WriteSiteMessageFileInfo(ChecksumReceiver& site);
    void UpdateMessageFileInfo(const UStringRef<UTF8>& fileName, std::uint32_t id,
                               std::uint32_t size, std::uint32_t date, std::uint32_t bits);
    // Replaces the file's side-lined rows with the fingerprints of `state`.
    void WriteSideLinedStateToDb(std::uint32_t id, const SideLinedState& state);
    // Deletes the notation and side-lined rows of the files deleted since the last save. The
    // ids stay listed until the save that runs this commits (Save clears them then), so that a
    // save that fails and is rolled back drops the rows again the next time.
    void DropMessageFileTables();

    // The evaluator of a masthead's relevance that loading uses (not owned; the agent's start-up
    // installs one over its evaluation context). Unset, every masthead is relevant.
    static void SetMastheadGuard(MastheadRelevanceGuard* guard);
    static bool HasMastheadGuard();

    // ---- One site ----

    // Takes its messages out of the advice list, destroys its content files, leaves the list,
    // and empties its scratch folders ("Tmp", "__Download") and the reserved HTML files of its
    // folder. Its rows, content files, masthead and data folder stay. Never throws.
    ~Site() override;
    // Shows the site's statistics in a user interface (the agent has none).
    virtual void SetStatusText();

    // A new content file of the site; marks the site changed.
    MessageFile* AddMessageFile(const FileLocation& location);
    void MessageFileChanged() override { m_changed = true; }
    void MarkChanged() override { m_changed = true; }
    bool MarkedForEvaluation() const override { return m_evaluate; }
    // The site inspectors read the count of files not yet evaluated from the site-map entry.
    void UnprocessedCountChanged(std::uint32_t count) override {
        if (m_siteMap) m_siteMap->unevaluatedCount = count;
    }
    const SiteMap* SiteMapEntry() const override { return m_siteMap; }
    UStringRef<UTF8> SiteLocatorText() const override { return m_siteLocator.UText(); }
    bool IsActionSite() const override { return m_siteType.IsActionSite(); }
    bool IsCustomSite() const override { return m_siteType.IsCustomSite(); }
    FileLocation StorageFolder() const override;
    // The site's data folder (its "__Local" folder), where its analysis results are kept.
    const FileLocation& DataFolder() const { return m_dataFolder; }
    // The content file at `location` (FileLocation::Compare), or null.
    MessageFile* FindMessageFile(const FileLocation& location) const;
    // Destroys the file; its rows go at the next save.
    void DeleteMessageFile(MessageFile* file) override;
    void AddDeletedMessageFile(std::uint32_t id) { m_deletedFileIds.push_back(id); }
    // Files marked missing and not side-lined.
    std::uint32_t FileMissingCount() const;
    std::uint32_t MessageFileCount() const;
    // The site's legacy site data file, opened on first use.
    UnixPlatform::FileReadingPath& GetFileReadingPath();

    // The end of a gather attempt: on success the gather state moves on and the requested
    // version is cleared; on failure the failures count grows. Marks the site changed.
    void FinishedSync(bool success);
    // Gather at the next chance.
    void MarkForAutomaticGather();
    // Whether the site's folder is gone (moved or removed under the running agent): looked at
    // until it is found gone, which the agent log tells once; true from then on until
    // EraseForGatheringAgain. Nothing of such a site is evaluated or gathered.
    bool NoticeVanishedFolder();
    // For a site whose folder vanished: its content files leave the advice list, its rows and
    // omitted files go, its version becomes 0 and its folders are made again, so that the next
    // gather, asked for at once, fetches everything as for a new site.
    void EraseForGatheringAgain();
    // Clears the schedule dates and saves the site.
    void FixInvalidGatherDates(std::uint64_t computerId);
    // Non-zero flags are added, zero clears them; the site is not marked changed.
    void SetActionAfterGather(GatherAfterActionFlags flags);
    void SetSiteLocator(const URL& locator);
    void SetPublisherRepeat(std::uint32_t seconds);
    void SetUserRepeat(std::uint32_t seconds);
    void SetScheduleOption(ScheduleOption option);
    // The version and its parts; the parts past the given ones become 0.
    void SetVersionInfo(std::uint32_t version, ConstManyVersionRef manyVersion);
    // The mean evaluation time becomes the total, counted as one evaluation.
    void ResetStatistics();
    // The locator with its percent-escapes decoded, made on first use and again after the
    // locator changed.
    UStringRef<UTF8> SiteLocatorDecoded();
    // The locator text after its last "/"; BadSiteURL when it has none.
    UStringRef<UTF8> SiteTag() const;
    // The locator becomes the file URL of the first content file, which must exist.
    void InternalizeLocation();
    // For each complete leaf or group-leading message of the site in the advice list: marks it
    // for user notification when it is relevant or was ever false, and clears the type bits
    // (0x87F8) of its action state. A message that fails is skipped.
    void ClearActionStateType();

    const UStringRef<UTF8> Name() const { return m_name.Ref(); }
    Site* Next() const { return m_next; }

    // ---- Members ----

    std::uint32_t m_siteFlagsTag = 0;
    SiteMap* m_siteMap = nullptr;
    bool m_newSiteFolder = false;
    FileLocation m_siteFolder;
    FileLocation m_dataFolder;
    FileLocation m_notationFolder;
    FileLocation m_gatherFolder;
    FileLocation m_downloadFolder;
    Site* m_next = nullptr;
    UnixPlatform::FileReadingPath m_readingPath;
    std::vector<std::uint32_t> m_deletedFileIds;
    OmittedFileList m_omittedFiles;
    CopiedUString<UTF8> m_name;
    URL m_siteLocator;
    SiteType m_siteType;
    bool m_protect = false;
    std::uint32_t m_currentVersion = 0;
    ManyVersion m_currentManyVersion;
    std::uint32_t m_requestedVersion = 0;
    bool m_requestedByManyVersion = false;
    CopiedUString<UTF8> m_replyTo;
    CopiedUString<UTF8> m_organization;
    CopiedUString<UTF8> m_decodedLocator;
    MastheadType m_mastheadType{};
    std::uint32_t m_loadCacheSize = 0;
    std::uint32_t m_restCacheSize = 0;
    SiteStatistics m_statistics;
    ScheduleOption m_scheduleOption = 0;
    std::uint32_t m_userRepeat = 86400;
    std::uint32_t m_publisherRepeat = 86400;
    Instant m_gatherDueTime;
    GatherAfterActionFlags m_afterGatherActions = 0;
    bool m_nonTimerRetry = false;
    Instant m_lastCountedTag;
    bool m_changed = true;
    bool m_evaluate = true;
    // Set once the site's folder was found gone (NoticeVanishedFolder).
    bool m_folderVanished = false;
    WinVersion m_originatingClientVersion = WinVersion::FromParts({10, 0, 16, 61});
    std::uint8_t m_xform115Faults = 0;

    // The head of the list of sites.
    static Site* m_list;

    // ---- The site database ----

    // What the site database takes from the agent: the CPU budget's pacing (which may sleep and
    // may throw) and the page-cache sizes in pages. The agent's start-up sets them and checks that
    // none is missing (MissingHooks); programs that only read the database (and tests) may leave
    // them, and then nothing is paced and the caches are 5000 and 500 pages.
    struct Hooks {
        std::function<void()> balance;
        std::function<std::uint32_t()> maxCacheSize;
        std::function<std::uint32_t()> minCacheSize;
    };
    static void SetHooks(Hooks hooks);
    // The names of the installed hooks that are missing ("site database hook maxCacheSize" ...).
    static std::vector<std::string> MissingHooks();
    // The user-interface callbacks (UIConnect's MessageSiteStatus and SiteDataChanged), which
    // live in a layer above the sites; the agent's start-up sets them. Unset, nothing is shown.
    struct InterfaceHooks {
        std::function<void(const Site&, const SiteStatistics&)> siteStatus;
        std::function<void()> siteDataChanged;
    };
    static void SetInterfaceHooks(InterfaceHooks hooks);
    // Whether both user-interface callbacks are set.
    static bool HasInterfaceHooks();

    // A new connection to the file at `location`, read-write, with the handlers, the schema and
    // the pragmas (WAL, journal_size_limit=0, synchronous=NORMAL, the largest page cache).
    static SQLite::AutoDatabase OpenSiteDataDb(const FileLocation& location);
    // The shared connection, opened on first use at StoragePath::GetSiteDataDbLocation().
    static sqlite3* GetSiteDataDb();
    // Prepares the fifteen shared statements once per shared connection.
    static void BuildPreparedStmts();
    // Runs "pragma wal_checkpoint(TRUNCATE)" on the shared connection.
    static void ForceCheckpoint();
    // Deletes every row of the site from the four site tables, in one transaction of its own
    // connection: all four row sets or none.
    static void DeleteAllDataInDb(const UStringRef<UTF8>& siteName);
    // Finalises the shared statements and closes the shared connection (process exit, tests).
    static void CloseSiteDataDb();

    static sqlite3_stmt* GetSiteNotationCountStmt();
    static sqlite3_stmt* GetSiteMessageCountStmt();
    static sqlite3_stmt* GetSelectNotationsCountStmt();
    static sqlite3_stmt* GetSelectNotationsOrderedStmt();
    static sqlite3_stmt* GetSelectNotationsBySequenceStmt();
    static sqlite3_stmt* GetSelectNotationBufferAndSequenceStmt();
    static sqlite3_stmt* GetSelectSideLinedStmt();
    static sqlite3_stmt* GetSelectMessageFileInfoStmt();
    static sqlite3_stmt* GetInsertNotationsStmt();
    static sqlite3_stmt* GetInsertMessageFileInfoStmt();
    static sqlite3_stmt* GetInsertSideLinedStmt();
    static sqlite3_stmt* GetDeleteNotationsStmt();
    static sqlite3_stmt* GetDeleteSideLinedStmt();
    static sqlite3_stmt* GetDeleteMessageFileInfoStmt();
    static sqlite3_stmt* GetMaxFileIdStmt();

    // How many times the shared statements were prepared (each time fifteen); for tests.
    static std::uint32_t PreparedStatementRounds();

    // The CPU budget's pacing, the page-cache sizes and the user-interface callbacks, as the
    // hooks give them.
    static void BalanceCpu();
    static void SiteDataChanged();
    static std::uint32_t LoadCacheSizeSetting();
    static std::uint32_t RestCacheSizeSetting();

private:
    static Site* LoadRows(const UStringRef<UTF8>& name, Site* actionSite, Site*& made);
    // Erases the stored site of a load that failed before its object was made.
    static void EraseStoredSite(const UStringRef<UTF8>& name);
    Site(const SiteType& type, const URL& locator, const UStringRef<UTF8>& name,
         const UStringRef<UTF8>& replyTo);
    void CreateSiteDirectories(std::uint32_t mode);
    // Takes the site out of the list.
    void Unlink() noexcept;
    // Empties the scratch folders and removes the reserved HTML files; never throws.
    void DeleteScratchFiles() noexcept;
    void TellSiteMapGatherState();
};

// Creates the five tables, "IF NOT EXISTS": the four site tables in one transaction when the
// schema is empty, ALLOWED_SITES in another when the schema does not name it.
void CreateSiteDataSchema(sqlite3* db);
// "pragma cache_size=" and N.
AutoUString<UTF8> GenerateCacheSizePragma(std::uint32_t pages);
// SQLite's handlers: continue (0) or retry (1); on a throwing CPU budget interrupt (1) or give
// up (0). The busy handler sleeps a few milliseconds first, since SQLite calls it again at once.
int ProgressHandler(void* context);
int BusyHandler(void* context, int retries);
