// StoragePath: the one place that knows where the agent keeps its files. Three base locations
// are set at process start (the installed program, the storage folder and the library folder);
// every other location of the layout is derived from them on first use, kept for the life of
// the process and handed out by reference. With the agent's bases:
//
//   /opt/ZELClient/bin           the agent, "XZELClientUI", "TriggerClientUI"
//   /opt/ZELClient/ZELLib        "Reference"
//   /var/opt/ZELClient/__ZELData "__UISupport", "__UICache", "__UISession", "__Global"
//   .../__ZELData/__Global       "Options", "addsite.bmp", "Logs", "ActionHistory.db",
//                                "PowerHistory.db", "UserSettings.db", "RelayChain"
//
// It also names the dated log files, notation, staging and temporary files, tells which names
// in a site folder are reserved, and creates the agent's own folders at start-up. A derived
// location is computed once: setting a base again does not move locations already derived.
// Filling the caches is guarded by a lock, so any thread may ask.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/text/strings/AutoUString.h"

#include <cstdint>

class DateRecord;

// A location below the storage folder was asked for before the folder was set.
class UnsetStorageLocation : public DebuggableException {};
// A location below the library folder was asked for before the folder was set.
class UnsetLibLocation : public DebuggableException {};
// A name taken from a gathered archive or difference would leave the folder it is joined to
// (it holds a ".." component).
class UnsafeNameComponent : public DebuggableException {};

class StoragePath {
public:
    StoragePath() = delete;

    // The base locations: each setter keeps a copy. For start-up, before the derived locations
    // are used.
    static void SetExecutableLocation(const FileLocation& location);
    static void SetStorageLocation(const FileLocation& location);
    static void SetLibLocation(const FileLocation& location);
    // The installed program; the empty location before it was set.
    static const FileLocation& GetExecutableLocation();
    // Throws UnsetStorageLocation before SetStorageLocation.
    static const FileLocation& GetStorageLocation();
    // Throws UnsetLibLocation before SetLibLocation.
    static const FileLocation& GetLibLocation();

    // The derived locations. Each throws the exception of an unset base that it needs, and then
    // keeps nothing; a program beside the agent needs the executable's folder (EmptyFileLocation
    // Error before it was set).
    static const FileLocation& GetUIAppLocation();
    static const FileLocation& GetUITriggerAppLocation();
    static const FileLocation& GetDataLocation();
    // The data folder itself.
    static const FileLocation& GetTemporaryLocation();
    static const FileLocation& GetGlobalLocation();
    static const FileLocation& GetUIReferenceLocation();
    static const FileLocation& GetUISupportLocation();
    static const FileLocation& GetUICacheLocation();
    static const FileLocation& DeprecatedGetUISessionLocation();
    static const FileLocation& GetGlobalOptionsFileLocation();
    static const FileLocation& GetTemporaryBitmapFileLocation();
    static const FileLocation& GetLogLocation();
    static const FileLocation& GetActionHistoryLocation();
    static const FileLocation& GetPowerHistoryLocation();
    static const FileLocation& GetUserSettingsLocation();
    static const FileLocation& GetRelayChainLocation();
    // The site database shared by all sites: "SiteData.db" in the data folder.
    static FileLocation GetSiteDataDbLocation();

    // Creates the data, global, log and relay-chain folders, in this order; returns true. A
    // folder is made (retrying, as ForceDirectoryExistenceWithRetry) only when nothing at all is
    // at its location; an existing folder, or a link to one, is left alone; anything else there
    // (a file, a dangling link) throws FileFoundError naming that location at once, without
    // touching it. Other creation errors propagate.
    static bool Create();
    // Each makes sure of its own folder as Create does and returns its location.
    static const FileLocation& CreateDataLocation();
    static const FileLocation& CreateGlobalLocation();
    static const FileLocation& CreateLogLocation();
    static const FileLocation& CreateRelayChainLocation();

    // Deletes the location recursively when it is the data folder or lies below it, judged on the
    // path text; any other location (also one whose path holds a ".." component, or a relative
    // one) is left alone without an error.
    static void DeleteIfEqualToOrBelowDataLocation(const FileLocation& location);

    // The base name of a day's log: the year in at least four digits, the month and the day in
    // two each ("20240131").
    static AutoUString<UTF8> GetLogFileBaseName(const DateRecord& date);
    // The log folder's "<base name>.log" and "<base name>.bkg" for the day.
    static FileLocation GetLogFileLocation(const DateRecord& date);
    static FileLocation GetBackupLogFileLocation(const DateRecord& date);
    // Reads a day back from a log name: the name before its extension as a decimal numeral v,
    // then year v / 10000, month (v mod 10000) / 100, day v mod 100, without range checks.
    // Returns false, leaving the outputs alone, when the base name is not a decimal numeral.
    static bool GetDateFromNameInFileLocation(const FileLocation& location, std::uint32_t& year,
                                              std::uint32_t& month, std::uint32_t& day);

    // The data folder's "<name>_clientui.ico".
    static FileLocation GetUIImageLocation(const UStringRef<UTF8>& name);
    // The notation file of the content file `file` in `folder`: the file's name without its
    // extension, then ".dat" (".tmp" for the temporary one).
    static FileLocation GetNotationFileLocation(const FileLocation& folder,
                                                const FileLocation& file);
    static FileLocation GetTempNotationFileLocation(const FileLocation& folder,
                                                    const FileLocation& file);
    // "__ofile.htm" inside the location.
    static FileLocation TempProfileFileLocation(const FileLocation& location);
    // "__" and the text, inside the location.
    static FileLocation MakeTempFileLocation(const FileLocation& location,
                                             const UStringRef<UTF8>& text);
    // The name inside the folder (site gathering stages its files there).
    static FileLocation StageLocation(const FileLocation& folder, const FileName& name);
    // Whether the location's last name is reserved: it begins with "__" but not with "__ok",
    // both compared ignoring ASCII case.
    static bool IsReservedFileLocation(const FileLocation& location);
    // A path from a gathered archive without its first component: one trailing NUL byte is
    // dropped, then everything up to the first '/' or '\'. A view into `text`. Throws
    // UnsafeNameComponent when what is left holds a ".." component (either separator), which
    // would lead out of the folder it is joined to.
    static UStringRef<UTF8> ConditionNameComponent(const UStringRef<UTF8>& text);

    // A site's locations by its name N, inside the data folder D: D/N, D/N/__Local and, in
    // that, "SiteData", "SiteTemp", "Masthead" and "Deleted".
    static FileLocation SiteAdviceLocation(const UStringRef<UTF8>& siteName);
    static FileLocation GetSiteLocalLocation(const UStringRef<UTF8>& siteName);
    static FileLocation GetSiteDataFileLocation(const UStringRef<UTF8>& siteName);
    static FileLocation GetSiteDataTempFileLocation(const UStringRef<UTF8>& siteName);
    static FileLocation GetSiteMastheadLocation(const UStringRef<UTF8>& siteName);
    static FileLocation GetSiteDeletedStoreLocation(const UStringRef<UTF8>& siteName);
    // D/N/__Local/SiteVars and D/N/Profile.htm (the site map's entries pass their name).
    static FileLocation SiteProfileLocationOfSite(const UStringRef<UTF8>& siteName);
    static FileLocation SiteProfileFileLocationOfSite(const UStringRef<UTF8>& siteName);
    // "Tarnel".
    static UStringRef<UTF8> GetTechSupportSiteName();

    // Locations inside a given folder F: F/__Local (F a site folder), F/Tmp, F/Get, F/FileList,
    // F/FileLNew, F/Masthead, F/masthead, F/SiteVars (F a local data folder), F/__Download,
    // F/Profile.htm and the three icons (F a site folder).
    static FileLocation SiteDataLocation(const FileLocation& folder);
    static FileLocation SiteNotationLocation(const FileLocation& folder);
    static FileLocation SiteGatherLocation(const FileLocation& folder);
    static FileLocation SiteDownloadLocation(const FileLocation& folder);
    static FileLocation SiteFileList(const FileLocation& folder);
    static FileLocation SiteFileListNew(const FileLocation& folder);
    static FileLocation SiteMastheadLocation(const FileLocation& folder);
    static FileLocation SiteAlternateMastheadLocation(const FileLocation& folder);
    static FileLocation SiteProfileLocation(const FileLocation& folder);
    static FileLocation SiteProfileFileLocation(const FileLocation& folder);
    static FileLocation SiteIconLocation(const FileLocation& folder);
    static FileLocation SiteSmallIconLocation(const FileLocation& folder);
    static FileLocation SiteLargeIconLocation(const FileLocation& folder);
    // F/__Compliance/name.
    static FileLocation SiteComplianceDoc(const FileLocation& folder, const UStringRef<UTF8>& name);
    // F/name.
    static FileLocation LocalSiteFile(const FileLocation& folder, const FileName& name);
    // F/__<n>.htm with n a process-wide counter: 0 on the first call, then one more each call.
    static FileLocation SiteTempHTMLFileLocation(const FileLocation& folder);

    // Whether the last name is one of the three site icons.
    static bool IsSiteIconFile(const FileLocation& location);
    // The bytes 0x20 to 0x7E other than \ / : * ? < > |.
    static bool IsValidFileNameCharacter(std::uint8_t byte);
    // The last path component ('/' or '\\' separated) of the text, cut at its first '.'.
    static AutoUString<UTF8> ConditionSiteName(const UStringRef<UTF8>& text);

    // Forgets every base and derived location, as at process exit. For tests.
    static void Reset();
};
