// The storage layout: the base locations, the derived locations kept for the process, the
// agent's folders made at start-up, and the names of dated, notation and temporary files.
#include "files/storage/StoragePath.h"

#include "files/storage/ReservedNames.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/time/DateRecord.h"
#include "foundation/io/fileerrors/FileErrorKinds.h"
#include "foundation/io/fileio/FileOperations.h"
#include "foundation/io/fileio/FileRetry.h"
#include "foundation/io/fileio/UnixFileKinds.h"
#include "foundation/io/filelocation/FileLocationErrors.h"
#include "foundation/text/numerals/AsciiNumerals.h"

#include <array>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

namespace {

// The derived locations, one cache each.
enum Cached : std::size_t {
    uiApp,
    uiTriggerApp,
    data,
    global,
    uiReference,
    uiSupport,
    uiCache,
    uiSession,
    globalOptions,
    temporaryBitmap,
    logs,
    actionHistory,
    powerHistory,
    userSettings,
    relayChain,
    cachedCount
};

struct Layout {
    // Recursive: deriving one location asks for its parent, which may fill another cache.
    std::recursive_mutex mutex;
    std::unique_ptr<FileLocation> executable;
    std::unique_ptr<FileLocation> storage;
    std::unique_ptr<FileLocation> library;
    std::array<std::unique_ptr<FileLocation>, cachedCount> derived;
};

Layout& TheLayout() {
    static Layout layout;
    return layout;
}

void Store(std::unique_ptr<FileLocation>& slot, const FileLocation& location) {
    std::lock_guard lock(TheLayout().mutex);
    slot = std::make_unique<FileLocation>(location);
}

// The cache of `which`, filled by `make` on first use. When `make` throws nothing is kept.
const FileLocation& Derived(Cached which, FileLocation (*make)()) {
    Layout& layout = TheLayout();
    std::lock_guard lock(layout.mutex);
    std::unique_ptr<FileLocation>& slot = layout.derived[which];
    if (!slot) slot = std::make_unique<FileLocation>(make());
    return *slot;
}

// Whether any component of the path, split at '/' or '\', is "..".
template <class E>
bool HasParentComponent(UStringRef<E> path) {
    std::size_t length = 0;
    std::size_t dots = 0;
    for (const std::uint8_t byte : path) {
        if (byte == '/' || byte == '\\') {
            if (length == 2 && dots == 2) return true;
            length = dots = 0;
            continue;
        }
        ++length;
        if (byte == '.') ++dots;
    }
    return length == 2 && dots == 2;
}

// Makes sure a folder is at the location: made when nothing at all is there, left alone when a
// folder (or a link to one) is, refused at once when anything else is in the way, since neither
// retrying nor the folders below it could succeed.
const FileLocation& EnsureFolder(const FileLocation& location) {
    const UnixPlatform::FileItem item = UnixPlatform::StatusOf(location);
    if (!item.Info().Exists()) {
        ForceDirectoryExistenceWithRetry(location, NoFileRetryLog());
        return location;
    }
    if (UnixPlatform::IsDirectoryThroughLinks(item)) return location;
    throw FileFoundError(location, 0);
}

AutoUString<UTF8> Concatenated(UStringRef<UTF8> a, UStringRef<UTF8> b) {
    AutoUString<UTF8> text = MakeUString(a);
    text += b;
    return text;
}

FileLocation NamedBeside(const FileLocation& folder, const FileLocation& file,
                         UStringRef<UTF8> extension) {
    return folder.Child(Concatenated(file.Name().BaseNameString().Ref(), extension).Ref());
}

} // namespace

void StoragePath::SetExecutableLocation(const FileLocation& location) {
    Store(TheLayout().executable, location);
}

void StoragePath::SetStorageLocation(const FileLocation& location) {
    Store(TheLayout().storage, location);
}

void StoragePath::SetLibLocation(const FileLocation& location) {
    Store(TheLayout().library, location);
}

const FileLocation& StoragePath::GetExecutableLocation() {
    static const FileLocation unset;
    Layout& layout = TheLayout();
    std::lock_guard lock(layout.mutex);
    return layout.executable ? *layout.executable : unset;
}

const FileLocation& StoragePath::GetStorageLocation() {
    Layout& layout = TheLayout();
    std::lock_guard lock(layout.mutex);
    if (!layout.storage) throw UnsetStorageLocation();
    return *layout.storage;
}

const FileLocation& StoragePath::GetLibLocation() {
    Layout& layout = TheLayout();
    std::lock_guard lock(layout.mutex);
    if (!layout.library) throw UnsetLibLocation();
    return *layout.library;
}

const FileLocation& StoragePath::GetUIAppLocation() {
    return Derived(uiApp,
                   [] { return GetExecutableLocation().Parent().Child(cRESERVED_FILENAME_UIAPP); });
}

const FileLocation& StoragePath::GetUITriggerAppLocation() {
    return Derived(uiTriggerApp, [] {
        return GetExecutableLocation().Sibling(FileName(cRESERVED_FILENAME_UITRIGGERAPP));
    });
}

const FileLocation& StoragePath::GetDataLocation() {
    return Derived(data, [] { return GetStorageLocation().Child(cRESERVED_DIRECTORY_DATA); });
}

const FileLocation& StoragePath::GetTemporaryLocation() {
    return GetDataLocation();
}

const FileLocation& StoragePath::GetGlobalLocation() {
    return Derived(global, [] { return GetDataLocation().Child(cRESERVED_DIRECTORY_GLOBAL); });
}

const FileLocation& StoragePath::GetUIReferenceLocation() {
    return Derived(uiReference,
                   [] { return GetLibLocation().Child(cRESERVED_DIRECTORY_UIREFERENCE); });
}

const FileLocation& StoragePath::GetUISupportLocation() {
    return Derived(uiSupport,
                   [] { return GetDataLocation().Child(cRESERVED_DIRECTORY_UISUPPORT); });
}

const FileLocation& StoragePath::GetUICacheLocation() {
    return Derived(uiCache, [] { return GetDataLocation().Child(cRESERVED_DIRECTORY_UICACHE); });
}

const FileLocation& StoragePath::DeprecatedGetUISessionLocation() {
    return Derived(uiSession,
                   [] { return GetDataLocation().Child(cRESERVED_DIRECTORY_UISESSION); });
}

const FileLocation& StoragePath::GetGlobalOptionsFileLocation() {
    return Derived(globalOptions,
                   [] { return GetGlobalLocation().Child(cRESERVED_FILENAME_GLOBAL_OPTIONS); });
}

const FileLocation& StoragePath::GetTemporaryBitmapFileLocation() {
    return Derived(temporaryBitmap,
                   [] { return GetGlobalLocation().Child(cRESERVED_FILENAME_TEMPORARY_BITMAP); });
}

const FileLocation& StoragePath::GetLogLocation() {
    return Derived(logs, [] { return GetGlobalLocation().Child(cRESERVED_DIRECTORY_LOGGING); });
}

const FileLocation& StoragePath::GetActionHistoryLocation() {
    return Derived(actionHistory,
                   [] { return GetGlobalLocation().Child(cRESERVED_DIRECTORY_ACTIONHISTORY); });
}

const FileLocation& StoragePath::GetPowerHistoryLocation() {
    return Derived(powerHistory,
                   [] { return GetGlobalLocation().Child(cRESERVED_DIRECTORY_POWERHISTORY); });
}

const FileLocation& StoragePath::GetUserSettingsLocation() {
    return Derived(userSettings,
                   [] { return GetGlobalLocation().Child(cRESERVED_DIRECTORY_USERSETTINGS); });
}

const FileLocation& StoragePath::GetRelayChainLocation() {
    return Derived(relayChain,
                   [] { return GetGlobalLocation().Child(cRESERVED_DIRECTORY_RELAYCHAIN); });
}

FileLocation StoragePath::GetSiteDataDbLocation() {
    return GetDataLocation().Child(cRESERVED_SITE_SITEDATA_DB);
}

bool StoragePath::Create() {
    CreateDataLocation();
    CreateGlobalLocation();
    CreateLogLocation();
    CreateRelayChainLocation();
    return true;
}

const FileLocation& StoragePath::CreateDataLocation() {
    return EnsureFolder(GetDataLocation());
}

const FileLocation& StoragePath::CreateGlobalLocation() {
    return EnsureFolder(GetGlobalLocation());
}

const FileLocation& StoragePath::CreateLogLocation() {
    return EnsureFolder(GetLogLocation());
}

const FileLocation& StoragePath::CreateRelayChainLocation() {
    return EnsureFolder(GetRelayChainLocation());
}

void StoragePath::DeleteIfEqualToOrBelowDataLocation(const FileLocation& location) {
    const FileLocation& dataFolder = GetDataLocation();
    // The test is textual: "__ZELData/../.." would pass it while naming a folder above.
    if (location.IsEmpty() || HasParentComponent(location.BinaryPathRef())) return;
    try {
        if (!EqualOrDescendant(dataFolder, location)) return;
    } catch (const InvalidFileLocation&) {
        return; // a relative path that is not the data folder's own text
    }
    ForceDeleteRecursive(location);
}

AutoUString<UTF8> StoragePath::GetLogFileBaseName(const DateRecord& date) {
    std::string name = MakeAsciiDecimalNumeral(date.year, 4).CString();
    name += MakeAsciiDecimalNumeral(static_cast<std::uint32_t>(date.month), 2).CString();
    name += MakeAsciiDecimalNumeral(date.day, 2).CString();
    return MakeUString(EncodingCast<UStringRef<UTF8>>(name));
}

FileLocation StoragePath::GetLogFileLocation(const DateRecord& date) {
    return GetLogLocation().Child(
        Concatenated(GetLogFileBaseName(date).Ref(), cRESERVED_FILE_EXTENSION_SITE_LOG_FILE).Ref());
}

FileLocation StoragePath::GetBackupLogFileLocation(const DateRecord& date) {
    return GetLogLocation().Child(
        Concatenated(GetLogFileBaseName(date).Ref(), cRESERVED_FILE_EXTENSION_SITE_BACKUP_LOG_FILE)
            .Ref());
}

bool StoragePath::GetDateFromNameInFileLocation(const FileLocation& location, std::uint32_t& year,
                                                std::uint32_t& month, std::uint32_t& day) {
    const AutoUString<UTF8> base = location.Name().BaseNameString();
    std::uint32_t value = 0;
    if (TryReadAsciiDecimalNumeral(ConstData(base.begin(), base.end()), value) !=
        ReadNumeralResult::Success)
        return false;
    year = value / 10000;
    month = value % 10000 / 100;
    day = value % 100;
    return true;
}

FileLocation StoragePath::GetUIImageLocation(const UStringRef<UTF8>& name) {
    return GetDataLocation().Child(Concatenated(name, cRESERVED_UIIMAGE_FILENAME).Ref());
}

FileLocation StoragePath::GetNotationFileLocation(const FileLocation& folder,
                                                  const FileLocation& file) {
    return NamedBeside(folder, file, cRESERVED_FILE_EXTENSION_NOTATION);
}

FileLocation StoragePath::GetTempNotationFileLocation(const FileLocation& folder,
                                                      const FileLocation& file) {
    return NamedBeside(folder, file, cRESERVED_FILE_EXTENSION_NOTATION_TEMP);
}

FileLocation StoragePath::TempProfileFileLocation(const FileLocation& location) {
    return location.Child(cRESERVED_PROFILE_TEMPNAME);
}

FileLocation StoragePath::MakeTempFileLocation(const FileLocation& location,
                                               const UStringRef<UTF8>& text) {
    return location.Child(Concatenated(cRESERVED_MARKER, text).Ref());
}

FileLocation StoragePath::StageLocation(const FileLocation& folder, const FileName& name) {
    return folder.Child(name.NameURef());
}

bool StoragePath::IsReservedFileLocation(const FileLocation& location) {
    const FileName name = location.Name();
    if (name.HasPrefix(cRESERVED_EXCEPTION_PREFIX, true)) return false;
    return name.HasPrefix(cRESERVED_MARKER, true);
}

UStringRef<UTF8> StoragePath::ConditionNameComponent(const UStringRef<UTF8>& text) {
    UStringRef<UTF8> name = text;
    if (!name.IsEmpty() && name.end()[-1] == 0) name = name.Middle(0, name.SizeInUnits() - 1);
    for (const auto* p = name.begin(); p < name.end(); ++p) {
        if (*p == '/' || *p == '\\') {
            name = UStringRef<UTF8>(p + 1, name.end());
            break;
        }
    }
    if (HasParentComponent(name)) throw UnsafeNameComponent();
    return name;
}

namespace {

FileLocation SiteChild(const UStringRef<UTF8>& siteName, const UStringRef<UTF8>& child) {
    return StoragePath::GetSiteLocalLocation(siteName).Child(child);
}

std::uint32_t tempHTMLCounter = 0;

} // namespace

FileLocation StoragePath::SiteAdviceLocation(const UStringRef<UTF8>& siteName) {
    return GetDataLocation().Child(siteName);
}

FileLocation StoragePath::GetSiteLocalLocation(const UStringRef<UTF8>& siteName) {
    return SiteDataLocation(SiteAdviceLocation(siteName));
}

FileLocation StoragePath::GetSiteDataFileLocation(const UStringRef<UTF8>& siteName) {
    return SiteChild(siteName, cRESERVED_SITE_SITEDATA);
}

FileLocation StoragePath::GetSiteDataTempFileLocation(const UStringRef<UTF8>& siteName) {
    return SiteChild(siteName, cRESERVED_SITE_SITEDATATEMP);
}

FileLocation StoragePath::GetSiteMastheadLocation(const UStringRef<UTF8>& siteName) {
    return SiteChild(siteName, cRESERVED_SITE_MASTHEAD);
}

FileLocation StoragePath::GetSiteDeletedStoreLocation(const UStringRef<UTF8>& siteName) {
    return SiteChild(siteName, cRESERVED_SITE_DELETED_STORE);
}

FileLocation StoragePath::SiteProfileLocationOfSite(const UStringRef<UTF8>& siteName) {
    return SiteChild(siteName, cRESERVED_SITE_PROFILE);
}

FileLocation StoragePath::SiteProfileFileLocationOfSite(const UStringRef<UTF8>& siteName) {
    return SiteProfileFileLocation(SiteAdviceLocation(siteName));
}

UStringRef<UTF8> StoragePath::GetTechSupportSiteName() {
    return cRESERVED_TECH_SUPPRT_SITE_NAME;
}

FileLocation StoragePath::SiteDataLocation(const FileLocation& folder) {
    return folder.Child(cRESERVED_DIRECTORY_LOCAL);
}

FileLocation StoragePath::SiteNotationLocation(const FileLocation& folder) {
    return folder.Child(cRESERVED_DIRECTORY_NOTATIONS);
}

FileLocation StoragePath::SiteGatherLocation(const FileLocation& folder) {
    return folder.Child(cRESERVED_DIRECTORY_GATHERING);
}

FileLocation StoragePath::SiteDownloadLocation(const FileLocation& folder) {
    return folder.Child(cRESERVED_DIRECTORY_DOWNLOAD);
}

FileLocation StoragePath::SiteFileList(const FileLocation& folder) {
    return folder.Child(cRESERVED_SITE_FILELIST);
}

FileLocation StoragePath::SiteFileListNew(const FileLocation& folder) {
    return folder.Child(cRESERVED_SITE_FILELIST_NEW);
}

FileLocation StoragePath::SiteMastheadLocation(const FileLocation& folder) {
    return folder.Child(cRESERVED_SITE_MASTHEAD);
}

FileLocation StoragePath::SiteAlternateMastheadLocation(const FileLocation& folder) {
    return folder.Child(cRESERVED_SITE_ALTERNATE_MASTHEAD);
}

FileLocation StoragePath::SiteProfileLocation(const FileLocation& folder) {
    return folder.Child(cRESERVED_SITE_PROFILE);
}

FileLocation StoragePath::SiteProfileFileLocation(const FileLocation& folder) {
    return folder.Child(cRESERVED_PROFILE_FILENAME);
}

FileLocation StoragePath::SiteIconLocation(const FileLocation& folder) {
    return folder.Child(cRESERVED_SITE_ICONFILENAME);
}

FileLocation StoragePath::SiteSmallIconLocation(const FileLocation& folder) {
    return folder.Child(cRESERVED_SITE_ICONFILENAME_SMALL);
}

FileLocation StoragePath::SiteLargeIconLocation(const FileLocation& folder) {
    return folder.Child(cRESERVED_SITE_ICONFILENAME_LARGE);
}

FileLocation StoragePath::SiteComplianceDoc(const FileLocation& folder,
                                            const UStringRef<UTF8>& name) {
    return folder.Child(cRESERVED_DIRECTORY_COMPLIANCE_DOCS).Child(name);
}

FileLocation StoragePath::LocalSiteFile(const FileLocation& folder, const FileName& name) {
    return StageLocation(folder, name);
}

FileLocation StoragePath::SiteTempHTMLFileLocation(const FileLocation& folder) {
    const std::string name = "__" + std::to_string(tempHTMLCounter++) + ".htm";
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(name.data());
    return folder.Child(UStringRef<UTF8>(bytes, bytes + name.size()));
}

bool StoragePath::IsSiteIconFile(const FileLocation& location) {
    const FileName name = location.Name();
    for (const UStringRef<UTF8>& icon :
         {cRESERVED_SITE_ICONFILENAME, cRESERVED_SITE_ICONFILENAME_LARGE,
          cRESERVED_SITE_ICONFILENAME_SMALL})
        if (name == FileName(icon)) return true;
    return false;
}

bool StoragePath::IsValidFileNameCharacter(std::uint8_t byte) {
    if (byte < 0x20 || byte > 0x7E) return false;
    switch (byte) {
    case '\\':
    case '/':
    case ':':
    case '*':
    case '?':
    case '<':
    case '>':
    case '|':
        return false;
    default:
        return true;
    }
}

AutoUString<UTF8> StoragePath::ConditionSiteName(const UStringRef<UTF8>& text) {
    const std::uint8_t* begin = text.begin();
    const std::uint8_t* firstDot = nullptr;
    const std::uint8_t* p = text.end();
    while (p != begin) {
        if (p[-1] == '/' || p[-1] == '\\') break;
        if (p[-1] == '.') firstDot = p - 1;
        --p;
    }
    return MakeUString(UStringRef<UTF8>(p, firstDot != nullptr ? firstDot : text.end()));
}

void StoragePath::Reset() {
    Layout& layout = TheLayout();
    std::lock_guard lock(layout.mutex);
    layout.executable.reset();
    layout.storage.reset();
    layout.library.reset();
    for (auto& slot : layout.derived)
        slot.reset();
}
