// The site object: the list of sites with its order and lookups, creating a site with its
// folders and site-map entry, destroying one with its scratch folders, and the small changes
// that gathering, scheduling and evaluation make on a site.
#include "agent/sites/Site.h"
#include "agent/sites/SiteDataRecords.h"

#include "agent/sites/SiteMapHolder.h"
#include "agent/sites/content/AdviceList.h"
#include "agent/sites/content/CachedNotation.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/MessageLocation.h"
#include "agent/sites/content/NotationCache.h"
#include "files/names/ContentFileTypes.h"
#include "files/storage/ActionFolderModes.h"
#include "files/storage/ClientFileRetryLog.h"
#include "files/storage/StoragePath.h"
#include "foundation/formats/url/PercentCoding.h"
#include "foundation/formats/url/UnixFileURL.h"
#include "foundation/io/fileio/FileLoop.h"
#include "foundation/io/fileio/FileRetry.h"
#include "foundation/io/fileio/UnixFileInfo.h"
#include "foundation/text/textops/TextComparison.h"

#include <utility>

// Keeps the sites in one singly linked, ordered list that starts here and links and unlinks its
// members as they are constructed and destroyed. A site's constructor also makes its folders and
// its site-map entry, and its destructor removes its content files and scratch files. The setters
// change the member, mark the site changed and pass the value on to the site map, which is mostly
// addressed by site name. Deletions go through a replaceable hook first, and failures during
// teardown are swallowed so that the remaining steps still run.
Site* Site::m_list = nullptr;

namespace {

const UStringRef<UTF8> cMailboxPrefix = U8("mailboxsite");

// Holds the one hook shared by the deletions here. It is empty until set, and callers test it
// before calling.
Site::DeletionSeam& Seam() {
    static Site::DeletionSeam seam;
    return seam;
}

// The length test must come first, since it keeps the slice within the name.
bool HasMailboxPrefix(const UStringRef<UTF8>& name) {
    return name.SizeInUnits() >= cMailboxPrefix.SizeInUnits() &&
           EqualIgnoringCase(name.Middle(0, cMailboxPrefix.SizeInUnits()), cMailboxPrefix);
}

// Deletes one file or folder of a dying site, through the test seam first.
void DeleteForSite(const FileLocation& location, bool folder) {
    // An exception from the hook skips the real deletion and reaches the caller just as a failed
    // deletion would.
    if (Seam()) Seam()(location);
    if (folder)
        ForceNonexistenceWithRetry(location, ClientFileRetryLog::The());
    else
        DeleteFileWithRetry(location, ClientFileRetryLog::The());
}

// Deletes every plain file directly in `folder` and then the folder. A file that cannot be
// deleted is skipped; the folder, which then cannot go either, is left without a try.
void EmptyAndRemoveFolder(const FileLocation& folder) {
    bool emptied = true;
    for (FileLoop loop(folder, U8(""), false); loop.Unfinished(); ++loop) {
        // Subfolders are passed over here and do not count as a failure to empty the folder.
        if (!loop->IsFile()) continue;
        try {
            DeleteForSite(loop->Location(), false);
        } catch (const std::exception&) {
            emptied = false;
        }
    }
    if (!emptied) return;
    try {
        DeleteForSite(folder, true);
    } catch (const std::exception&) {
    }
}

} // namespace

// ---- The list ----

bool Site::CompareSiteMailboxFirst(const UStringRef<UTF8>& a, const UStringRef<UTF8>& b) {
    // Testing `a` first puts a new mailbox site ahead of those already listed: "mailboxsite2" goes
    // before "mailboxsite1".
    if (HasMailboxPrefix(a)) return true;
    if (HasMailboxPrefix(b)) return false;
    // Other names compare by bytes, so case counts: "Zeta" comes before "alpha". Lookup by name,
    // in contrast, ignores case.
    return std::string_view(reinterpret_cast<const char*>(a.begin()), a.SizeInUnits()) <
           std::string_view(reinterpret_cast<const char*>(b.begin()), b.SizeInUnits());
}

// Because the lookup ignores case, an existing "News" makes "news" unavailable too.
bool Site::SiteNameAvailable(const UStringRef<UTF8>& name) {
    return !name.IsEmpty() && FindSiteWithName(name) == nullptr;
}

Site* Site::FindSite(const URL& locator) {
    for (Site* site = m_list; site; site = site->m_next)
        if (site->m_siteLocator == locator) return site;
    return nullptr;
}

Site* Site::FindSiteWithName(const UStringRef<UTF8>& name) {
    for (Site* site = m_list; site; site = site->m_next)
        if (EqualIgnoringCase(site->m_name.Ref(), name)) return site;
    return nullptr;
}

// Goes by the site's type, whereas the list order goes by the name prefix. The first match in list
// order wins; null when there is none.
Site* Site::FindMailboxSite() {
    for (Site* site = m_list; site; site = site->m_next)
        if (site->m_siteType.IsMailboxSite()) return site;
    return nullptr;
}

std::uint32_t Site::Count() {
    std::uint32_t count = 0;
    for (const Site* site = m_list; site; site = site->m_next)
        ++count;
    return count;
}

bool Site::IsBadDate(std::uint64_t seconds) {
    return IsBadStoredDate(seconds);
}

void Site::SetDeletionSeamForTests(DeletionSeam seam) {
    Seam() = std::move(seam);
}

// Returns null for an empty or taken name. Otherwise the constructor puts the site on the list,
// and it lives until DeleteSite or DestroyAll deletes it. Exceptions from the constructor reach
// the caller.
Site* Site::CreateSite(const SiteType& type, const URL& locator, const UStringRef<UTF8>& name,
                       const UStringRef<UTF8>& replyTo) {
    if (!SiteNameAvailable(name)) return nullptr;
    return new Site(type, locator, name, replyTo);
}

void Site::DeleteSite(Site& site) noexcept {
    try {
        // The copy is needed because the site's own name is gone after the delete, while the three
        // calls below still need it.
        const CopiedUString<UTF8> name(site.m_name.Ref());
        delete &site;
        DeleteAllDataInDb(name.Ref());
        DeleteAllFilesInSiteDirectory(name.Ref());
        SiteMapHolder::SiteDeleted(name.Ref());
    } catch (...) {
        // The rows could not go: the folder and the site-map entry stay with them.
    }
}

// Swallows failures so that DeleteSite still goes on to remove the site-map entry.
void Site::DeleteAllFilesInSiteDirectory(const UStringRef<UTF8>& name) noexcept {
    try {
        StoragePath::DeleteIfEqualToOrBelowDataLocation(StoragePath::SiteAdviceLocation(name));
    } catch (...) {
    }
}

void Site::ReleaseAll() {
    DestroyAll();
}

// The loop ends because each destructor unlinks its site, which moves m_list on. Unlike
// DeleteSite, this leaves the database rows and site-map entries in place, though the destructors
// still remove scratch files.
void Site::DestroyAll() {
    while (m_list)
        delete m_list;
}

// ---- Construction and destruction ----

Site::Site(const SiteType& type, const URL& locator, const UStringRef<UTF8>& name,
           const UStringRef<UTF8>& replyTo)
    : m_siteFolder(StoragePath::SiteAdviceLocation(name)),
      m_dataFolder(StoragePath::SiteDataLocation(m_siteFolder)),
      m_notationFolder(StoragePath::SiteNotationLocation(m_dataFolder)),
      m_gatherFolder(StoragePath::SiteGatherLocation(m_dataFolder)),
      m_downloadFolder(StoragePath::SiteDownloadLocation(m_siteFolder)),
      m_omittedFiles(m_dataFolder), m_name(name), m_siteLocator(locator), m_siteType(type),
      m_replyTo(replyTo) {
    // `place` addresses the link to be changed, either m_list or some site's m_next, so inserting
    // at the head needs no special case.
    Site** place = &m_list;
    while (*place && !CompareSiteMailboxFirst(name, (*place)->m_name.Ref()))
        place = &(*place)->m_next;
    m_next = *place;
    *place = this;
    // The site is already on the list at this point. A constructor that throws never gets its
    // destructor run, so the handler has to unlink the site itself or the list would keep a
    // dangling pointer.
    try {
        // A mailbox site's folders are open to their owner alone. The folders must exist before
        // the site map is told of the site.
        CreateSiteDirectories(m_siteType.IsMailboxSite() ? 0700 : cActionFolderMode);
        m_siteMap = &SiteMapHolder::SiteAdded(
            m_siteFolder, name, m_siteLocator.UText(), m_siteType, 0, m_statistics.startDate,
            m_statistics.lastDate, m_scheduleOption, m_currentVersion, m_currentManyVersion,
            m_publisherRepeat, m_userRepeat);
        m_loadCacheSize = LoadCacheSizeSetting();
        m_restCacheSize = RestCacheSizeSetting();
    } catch (...) {
        Unlink();
        // The inner try keeps a failing clean-up from replacing the first error, which the `throw`
        // below passes on.
        try {
            EmptyAndRemoveFolder(m_notationFolder);
            StoragePath::DeleteIfEqualToOrBelowDataLocation(m_downloadFolder);
        } catch (...) {
        }
        throw;
    }
}

void Site::CreateSiteDirectories(std::uint32_t mode) {
    UnixPlatform::UnixFileInfo info;
    info.Set(m_siteFolder);
    // Must be read before the folders are made; afterwards the folder would always exist.
    m_newSiteFolder = !info.Exists();
    const UnixPlatform::DirectoryCreatingInfo creating{mode};
    // The order matters: the site folder comes before the data and download folders derived from
    // it, and the data folder before the notation and gather folders.
    for (const FileLocation* folder :
         {&m_siteFolder, &m_dataFolder, &m_notationFolder, &m_gatherFolder, &m_downloadFolder})
        ForceDirectoryExistenceWithInfoWithRetry(*folder, creating);
    if (m_siteType.IsMailboxSite()) return;
    // Actions run what lies here, as root or as a "runas" user: only root writes it, also when
    // the folders were there before.
    RemoveGroupAndOtherWrite(m_siteFolder);
    SetActionFolderMode(m_downloadFolder);
}

Site::~Site() {
    // Deleting a file must take it off the site, or this loop would not end.
    while (MessageFile* file = FirstMessageFile()) {
        try {
            // The list is told while the file still exists. An exception must not leave the
            // destructor, so it is dropped and the file is deleted anyway.
            AdviceList::TheAdviceList().Problematic(*file, false);
        } catch (...) {
        }
        delete file;
    }
    Unlink();
    DeleteScratchFiles();
}

// Does nothing to the list when the site is not on it, so the constructor's handler and the
// destructor can both use it.
void Site::Unlink() noexcept {
    for (Site** place = &m_list; *place; place = &(*place)->m_next) {
        if (*place == this) {
            *place = m_next;
            break;
        }
    }
    m_next = nullptr;
}

// Removes the notation folder, the download folder and the reserved HTML files directly in the
// site folder. Everything else in the site folder stays, since a site object also ends when its
// data is to be kept; DeleteSite removes the rest.
void Site::DeleteScratchFiles() noexcept {
    try {
        EmptyAndRemoveFolder(m_notationFolder);
        try {
            // The hook is called by hand here because this deletion does not pass through
            // DeleteForSite.
            if (Seam()) Seam()(m_downloadFolder);
            StoragePath::DeleteIfEqualToOrBelowDataLocation(m_downloadFolder);
        } catch (const std::exception&) {
        }
        for (FileLoop loop(m_siteFolder, U8(""), false); loop.Unfinished(); ++loop) {
            // A file goes only when it meets all three conditions: a plain file, of HTML type, at
            // a reserved location.
            if (!loop->IsFile() || ExtensionType(loop->Name()) != AdviceFileTypes::HTML() ||
                !StoragePath::IsReservedFileLocation(loop->Location()))
                continue;
            try {
                DeleteForSite(loop->Location(), false);
            } catch (const std::exception&) {
            }
        }
    } catch (...) {
        // A folder that cannot be listed: what is left stays.
    }
}

// ---- Content files ----

MessageFile* Site::AddMessageFile(const FileLocation& location) {
    MessageFile* file = MessageFile::AddMessageFile(*this, location);
    // A null result means nothing was added, so the site is not marked changed.
    if (file) m_changed = true;
    return file;
}

FileLocation Site::StorageFolder() const {
    return StoragePath::SiteAdviceLocation(m_name.Ref());
}

MessageFile* Site::FindMessageFile(const FileLocation& location) const {
    for (MessageFileLoop loop(this); loop; ++loop)
        if (loop->Location().Compare(location) == 0) return loop.Current();
    return nullptr;
}

void Site::DeleteMessageFile(MessageFile* file) {
    m_changed = true;
    // The id has to be recorded before the delete, after which the file can no longer be asked.
    // `file` must not be null.
    m_deletedFileIds.push_back(file->Id());
    delete file;
}

// Side-lined files do not count: with three files missing, one of them side-lined, the result is
// 2.
std::uint32_t Site::FileMissingCount() const {
    std::uint32_t count = 0;
    for (MessageFileLoop loop(this); loop; ++loop)
        if (loop->FileMissing() && !loop->SideLined()) ++count;
    return count;
}

std::uint32_t Site::MessageFileCount() const {
    std::uint32_t count = 0;
    for (MessageFileLoop loop(this); loop; ++loop)
        ++count;
    return count;
}

// Opens the site data file on first use and then hands out the same reading path while it stays
// open.
UnixPlatform::FileReadingPath& Site::GetFileReadingPath() {
    if (!m_readingPath.IsOpen())
        m_readingPath.OpenExisting(StoragePath::GetSiteDataFileLocation(m_name.Ref()), false);
    return m_readingPath;
}

// ---- Gather state ----

void Site::TellSiteMapGatherState() {
    // Sends the members as they are now, so callers must update the date and versions before
    // calling.
    SiteMapHolder::SetGatherState(m_name.Ref(), m_statistics.lastDate, m_currentVersion,
                                  m_currentManyVersion);
}

// Success clears the failure and skip counts and drops the requested version. Failure only records
// the status and adds to the failure count, so the last good date and any requested version
// survive for the next attempt.
void Site::FinishedSync(bool success) {
    m_statistics.lastStatus = success;
    if (success) {
        m_statistics.lastDate = Instant::Now();
        m_statistics.failuresCount = 0;
        m_statistics.skipGatheringCount = 0;
        TellSiteMapGatherState();
        m_requestedVersion = 0;
        m_requestedByManyVersion = false;
    } else {
        ++m_statistics.failuresCount;
    }
    m_changed = true;
}

// Clears the schedule history and makes the gather due at once. It only marks the site changed;
// saving is left to the caller.
void Site::MarkForAutomaticGather() {
    m_statistics.lastScheduled = Instant();
    m_statistics.skipGatheringCount = 0;
    m_statistics.failuresCount = 0;
    TellSiteMapGatherState();
    m_gatherDueTime = Instant::Now();
    m_changed = true;
}

// Unlike MarkForAutomaticGather, this keeps the failure count and the due time, and saves the site
// immediately.
void Site::FixInvalidGatherDates(std::uint64_t computerId) {
    BalanceCpu();
    m_statistics.lastScheduled = Instant();
    m_statistics.skipGatheringCount = 0;
    TellSiteMapGatherState();
    m_changed = true;
    Save(computerId);
}

void Site::SetActionAfterGather(GatherAfterActionFlags flags) {
    // Flags add up over calls: 1 and then 4 gives 5. Passing 0 clears them all.
    m_afterGatherActions = flags == 0 ? 0 : m_afterGatherActions | flags;
}

void Site::SetSiteLocator(const URL& locator) {
    m_changed = true;
    // The site map is given the old locator to find the entry by, so this must run before the
    // member is overwritten.
    SiteMapHolder::SetSiteLocator(m_siteLocator.UText(), locator.UText());
    m_siteLocator = locator;
    // The decoded form of the old locator would otherwise outlive it.
    m_decodedLocator = UStringRef<UTF8>();
}

void Site::SetPublisherRepeat(std::uint32_t seconds) {
    m_changed = true;
    m_publisherRepeat = seconds;
    SiteMapHolder::SetPublisherRepeat(m_name.Ref(), seconds);
}

void Site::SetUserRepeat(std::uint32_t seconds) {
    m_changed = true;
    m_userRepeat = seconds;
    SiteMapHolder::SetUserRepeat(m_name.Ref(), seconds);
}

void Site::SetScheduleOption(ScheduleOption option) {
    m_changed = true;
    m_scheduleOption = option;
    SiteMapHolder::SetScheduleOption(m_name.Ref(), option);
}

void Site::SetVersionInfo(std::uint32_t version, ConstManyVersionRef manyVersion) {
    m_changed = true;
    m_currentVersion = version;
    m_currentManyVersion = ManyVersion(manyVersion);
    TellSiteMapGatherState();
}

// Folds the history into a single average sample: a total of 600 over 3 evaluations becomes 200
// over 1. With no evaluations the total is left alone, which avoids dividing by zero, but the
// count still becomes 1.
void Site::ResetStatistics() {
    m_changed = true;
    if (m_statistics.numberOfEvaluations != 0)
        m_statistics.totalEvaluationTime /= m_statistics.numberOfEvaluations;
    m_statistics.numberOfEvaluations = 1;
}

// ---- The locator ----

UStringRef<UTF8> Site::SiteLocatorDecoded() {
    // An empty text means "not decoded yet", which is why SetSiteLocator empties it.
    if (m_decodedLocator.Ref().IsEmpty())
        m_decodedLocator = PercentDecodeUTF8(m_siteLocator.UText()).Ref();
    return m_decodedLocator.Ref();
}

UStringRef<UTF8> Site::SiteTag() const {
    const UStringRef<UTF8> text = m_siteLocator.UText();
    // Scans from the end for the last '/': a locator ending in "/cgi/news" gives "news", and one
    // ending in '/' gives an empty tag. Without any '/' it throws BadSiteURL.
    for (const auto* p = text.end(); p > text.begin(); --p)
        if (p[-1] == '/') return UStringRef<UTF8>(p, text.end());
    throw BadSiteURL();
}

// Points the locator at the first content file's own path. The site must hold at least one content
// file.
void Site::InternalizeLocation() {
    m_siteLocator = UnixPlatform::MakeFileURL(FirstMessageFile()->Location());
}

// ---- Action states ----

void Site::ClearActionStateType() {
    AdviceList& list = AdviceList::TheAdviceList();
    NotationCache& cache = NotationCache::TheNotationCache();
    for (std::uint32_t index = 0; index < list.Count(); ++index) {
        try {
            MessageLocation& location = list[index];
            // Only complete messages of this site that are a leaf or lead their group are touched.
            if (!location.HasFlag(MessageFlag::complete) || &location.File().Owner() != this ||
                !list.IsLeafOrGroupLeader(location, index))
                continue;
            // Each added reference must be given back exactly once. The inner handler does so on
            // failure and rethrows to the outer one, which moves on to the next message.
            CachedNotation& notation = cache.AddReference(location);
            try {
                // The user is to be notified of messages that are relevant now or have a nonzero
                // false date; a flag already set is not set again.
                if ((location.HasFlag(MessageFlag::relevant) ||
                     notation.DateFalse().Microseconds() != 0) &&
                    !location.HasFlag(MessageFlag::userNotify))
                    location.SetUserNotify(true);
                // The mask can only clear flag bits; it never sets one.
                notation.SetMutableNotation()->GetActionState().m_actionFlags &= 0x7807;
            } catch (...) {
                cache.DeleteCacheReference(notation);
                throw;
            }
            cache.DeleteCacheReference(notation);
        } catch (...) {
            // This message stays as it was; the others are still handled.
        }
    }
}

// The user interface's callbacks live with the site object, whose library holds the class's
// virtual table: every user of a site links it.
static Site::InterfaceHooks& InstalledInterfaceHooks() {
    static Site::InterfaceHooks installed;
    return installed;
}

void Site::SetInterfaceHooks(InterfaceHooks interfaceHooks) {
    InstalledInterfaceHooks() = std::move(interfaceHooks);
}

// True only when both callbacks are set, whereas the two calls below each test just the one they
// use and do nothing without it.
bool Site::HasInterfaceHooks() {
    const InterfaceHooks& hooks = InstalledInterfaceHooks();
    return hooks.siteStatus && hooks.siteDataChanged;
}

void Site::SiteDataChanged() {
    if (InstalledInterfaceHooks().siteDataChanged) InstalledInterfaceHooks().siteDataChanged();
}

void Site::SetStatusText() {
    if (InstalledInterfaceHooks().siteStatus)
        InstalledInterfaceHooks().siteStatus(*this, m_statistics);
}
