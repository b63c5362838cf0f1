// Related download files: one download can serve several target names (items of one action with
// the same hash are fetched once), and one target name can be claimed by several items. For
// every download the agent keeps a related-file list (RelatedFilenameInfo): the target names the
// download produced in the action's "named" folder (the target folder) and the list positions
// they belong to. The list is stored as a small JSON file in the action's download folder (the
// work folder) under the download's redirect name:
//
//     {"Verno":1716,"IsSyn":false,"Names":[{"Name":"setup.bin","DLIndex":0}]}
//
// so that a later pass can tell which target files it placed itself, recycle or copy them
// instead of downloading again, delete stale ones and take target names over from downloads
// that no longer need them. DownloadListRelator groups a DownloadList into such lists.
//
// Reading never fails: an unreadable, malformed or other-version file reads as an empty list
// (and is deleted when asked). A stored name must be a plain file name (not empty, ".", "..",
// and without '/' or NUL); a file naming anything else counts as malformed, so that a stored list
// never leads a file operation out of the target folder. File operations use the retrying forms
// and raise the file layer's errors when the retries are exhausted; nothing placed is undone.
// Main thread only; no file locking.
#pragma once

#include "agent/actions/downloads/DownloadList.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/io/filelocation/FileName.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A stored related-file list of another version.
class RedirectionFileVersionMismatch : public DebuggableException {};

// A target name and the list position of the item it belongs to.
struct DownloadNameOfFile {
    static constexpr std::uint32_t unset = 4294967295u;

    std::string name;
    std::uint32_t dlIndex = unset;

    FileName AsFileName() const;
    ConstData AsConstData() const { return ConstData(std::string_view(name)); }
};

// One name found by CompareListsOfRelatedFiles: its position in the list it was found in, 1 when
// its target file exists and 2 when not, and its position in the other list (-1: absent).
struct ListComparisonItem {
    std::int32_t index = -1;
    std::int32_t status = 0;
    std::int32_t otherIndex = -1;
};

struct RelatedFilenameInfoCompared {
    void Clear();

    // Only in the new list, target present (index new).
    std::vector<ListComparisonItem> newPresent;
    // Only in the old list, target present / missing (index old).
    std::vector<ListComparisonItem> oldPresent;
    std::vector<ListComparisonItem> oldMissing;
    // In both, target present (index new, otherIndex old).
    std::vector<ListComparisonItem> keptPresent;
    // In both with the target missing, then every name only in the new list.
    std::vector<ListComparisonItem> toCreate;
};

class RelatedFilenameInfo {
public:
    static constexpr std::uint32_t ClassVersionNumber = 1716;
    enum PushTargetFilesInPlaceResult : std::uint32_t { InPlace = 0, NotPlaced = 1 };

    // Appends {name, position} unless the name is empty or already there (as a file name).
    void Add(std::string_view name, std::uint32_t position);
    // Appends a redirect name unless empty or already there; the position is not kept.
    void AddRedirectFilename(std::string_view name, std::uint32_t position);
    // The entry, or an empty one (no name, dlIndex unset) out of range.
    const DownloadNameOfFile& GetAt(std::size_t position) const;
    // The redirect name, or empty out of range.
    std::string GetRedirectNameAt(std::size_t position) const;
    // The first entry with the same name as a file name; -1 when none.
    std::int32_t FindDownloadNameOfFileInList(const DownloadNameOfFile& entry) const;
    // Removes the entry when in range; the count left.
    std::size_t removeAt(std::size_t position);
    // Takes the other's hash and size where this one has none.
    void CopyHashAndSizeIfNeeded(const RelatedFilenameInfo& other);
    std::string GetDownloadWorkName() const;
    std::string_view HashValue() const { return hashValue; }

    // The list stored at folder/name (the folder location itself for an empty name); a default
    // list when nothing is there, the file is bad (then deleted with `deleteIfBad`) or, with
    // `deleteIfBad`, lists no names (then deleted as well).
    static std::shared_ptr<RelatedFilenameInfo>
    ReadDownloadInfoFileListFromFile(const FileLocation& folder, std::string_view name,
                                     bool deleteIfBad);
    // A default list holding every entry of every named file, in order, duplicates dropped.
    static std::shared_ptr<RelatedFilenameInfo>
    ReadDownloadInfoFileListFromFile(const FileLocation& folder,
                                     const std::vector<std::string>& names, bool deleteIfBad);

    // Puts a file under every target name. With a usable `source` (not empty, something there):
    // cleans up this download's earlier placement, takes the names over from other downloads,
    // copies the source under each name (moves it for the last one with `mayMoveSource`) and
    // saves the list: InPlace. Without one, reuses what lies in the target folder: files of
    // names this download placed before are kept, moved to new names or copied; InPlace when
    // every name has its file (the list saved when something changed and `saveWhenChanged`),
    // else NotPlaced, which keeps only the first redirect file.
    PushTargetFilesInPlaceResult PushTargetFilesIntoPlace(const FileLocation& workFolder,
                                                          const FileLocation& targetFolder,
                                                          const FileLocation& source,
                                                          bool saveWhenChanged, bool mayMoveSource);

    std::vector<DownloadNameOfFile> names;
    // Positions of later items with the same target name as this one.
    std::vector<std::uint32_t> relatedIndices;
    // This download's own redirect name first, then those of the items merged into it.
    std::vector<std::string> redirectNames;
    std::uint32_t version = ClassVersionNumber;
    // The content is served by an earlier item with the same hash.
    bool isSynonym = false;
    // An earlier required item has the same target name.
    bool sameNameAsEarlier = false;
    std::int32_t index = -1;
    bool required = false;
    bool sizeKnown = false;
    bool hashKnown = false;
    std::uint64_t size = 0;
    std::string hashValue;
    std::string hashAlgorithm;
    std::int32_t ordinal = -1;
};

// Writes the list to folder/name (the folder location itself for an empty name) through a
// "_"-suffixed sibling, so that a half-written list never stands under the final name. A list
// without names deletes the file instead and answers false.
bool SaveDownloadInfoFileListToFile(const RelatedFilenameInfo& info, const FileLocation& folder,
                                    std::string_view name);
// Saves under the first name and deletes the files of the others; false for no names.
bool SaveDownloadInfoFileListToFile(const RelatedFilenameInfo& info, const FileLocation& folder,
                                    const std::vector<std::string>& names);

// Something (a file, folder or link, even a broken one) is at folder/name.
bool DownloadNameOfFileExists(const FileLocation& folder, const DownloadNameOfFile& entry);
// The same for the entry at `position`; false out of range.
bool FileAtIndexExists(const RelatedFilenameInfo& info, const FileLocation& folder,
                       std::size_t position);

// Deletes what this download placed before: the target files its stored lists name, those lists,
// and the target files of its own names.
void CleanupPreviousRedirection(const RelatedFilenameInfo& info, const FileLocation& workFolder,
                                const FileLocation& targetFolder);
// Takes this download's names away from the other downloads' lists in the work folder, deleting
// the target files of those names; a list left without names is deleted.
void DeleteDefunctRedirections(const RelatedFilenameInfo& info, const FileLocation& workFolder,
                               const FileLocation& targetFolder);
// Compares a new list with an old one against the target folder; the number of names in only one
// of them.
std::uint32_t CompareListsOfRelatedFiles(const RelatedFilenameInfo& newInfo,
                                         const RelatedFilenameInfo& oldInfo,
                                         RelatedFilenameInfoCompared& compared,
                                         const FileLocation& targetFolder);

// The related-file lists of a download list, one per item at the item's position: items with the
// same target name, and required items with the same hash, are merged into the earliest one.
class DownloadListRelator {
public:
    explicit DownloadListRelator(const DownloadList& list);

    std::uint32_t GetCount() const { return static_cast<std::uint32_t>(infos.size()); }
    RelatedFilenameInfo& GetAt(std::uint32_t position) { return infos[position]; }
    const RelatedFilenameInfo& GetAt(std::uint32_t position) const { return infos[position]; }
    // Marks as verified in `list` every item of the info at `position`: its names' items and its
    // related items.
    void SetHashVerified(std::uint32_t position, DownloadList& list) const;

private:
    void initRelatedInfo(std::uint32_t position);

    const DownloadList& list;
    std::vector<RelatedFilenameInfo> infos;
};
