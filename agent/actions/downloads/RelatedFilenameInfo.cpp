// Related download files: the list entries, the list file written and read, the grouping of a
// download list, and the placement of target files with or without a fresh source.
#include "agent/actions/downloads/RelatedFilenameInfo.h"

#include "agent/actions/downloads/FileReplacingDataSink.h"
#include "agent/actions/downloads/WholeFileCopy.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/json/JSONValue.h"
#include "foundation/formats/json/JSONWriter.h"
#include "foundation/formats/json/ParseJSONToTree.h"
#include "foundation/formats/jsonserial/JSONSerialize.h"
#include "foundation/io/fileio/FileOperations.h"
#include "foundation/io/fileio/FileRetry.h"
#include "foundation/io/fileio/UnixFileInfo.h"
#include "foundation/io/fileio/UnixFileLoop.h"
#include "foundation/text/strings/UStringBuilder.h"

#include <exception>

namespace {

// Names are compared as FileName values, not as raw strings. Add, AddRedirectFilename,
// FindDownloadNameOfFileInList and the grouping in DownloadListRelator all come through here, so
// they agree on which names are the same; a direct string comparison in one of them could list a
// file twice.
bool SameFileName(std::string_view a, std::string_view b) {
    return FileName(StdToUTF8Ref(a)) == FileName(StdToUTF8Ref(b));
}

bool ExistsAt(const FileLocation& location) {
    UnixPlatform::UnixFileInfo info;
    info.Set(location);
    return info.Exists();
}

// An empty name makes `folder` itself the path. DeleteDefunctRedirections relies on this when it
// passes the full path of a list file together with "".
FileLocation ChildOf(const FileLocation& folder, std::string_view name) {
    return name.empty() ? folder : folder.Child(StdToUTF8Ref(name));
}

// A single component that names an entry of its folder: not empty, not "." or "..", and without
// a '/' or a NUL byte.
bool IsPlainFileName(std::string_view name) {
    // The explicit length 2 keeps the NUL in the searched set; built from the literal alone, the
    // view would end at the NUL and hold only the slash.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

// A stored name that would leave the target folder, or that no file can have.
class BadStoredName : public DebuggableException {};

// Writes for example {"Verno":…,"IsSyn":false,"Names":[{"Name":"a.pkg","DLIndex":0}]}. Hash, size,
// ordinal and redirect names are not stored, so a list that is read back has only its names and
// the synonym flag. ParseList reads the same keys, so change both together.
std::string ListText(const RelatedFilenameInfo& info) {
    UStringBuilder<UTF8> text;
    JSONWriter writer(text);
    writer.BeginDocument();
    writer.BeginObject();
    writer.AddKey(U8("Verno")).WriteInteger(RelatedFilenameInfo::ClassVersionNumber);
    writer.AddKey(U8("IsSyn")).WriteBool(info.isSynonym);
    writer.AddKey(U8("Names")).BeginArray();
    for (const DownloadNameOfFile& entry : info.names) {
        writer.BeginObject();
        writer.AddKey(U8("Name")).WriteString(StdToUTF8Ref(entry.name));
        writer.AddKey(U8("DLIndex")).WriteUnsignedInteger(entry.dlIndex);
        writer.EndObject();
    }
    writer.EndArray();
    writer.EndObject();
    writer.EndDocument();
    return UTF8ToStd(text.Ref());
}

// The list of the file at `path`; throws for anything but a well-formed list of this version.
std::shared_ptr<RelatedFilenameInfo> ParseList(const FileLocation& path) {
    const SharingPtr<JSONValue> tree = ParseJSONToTree(path);
    auto info = std::make_shared<RelatedFilenameInfo>();
    std::uint32_t version = 0;
    JSONSerialize(tree, "Verno", version);
    // Checked before the names are read, so a list of another version is given up whole.
    // ReadDownloadInfoFileListFromFile catches this and goes on with an empty list.
    if (version != RelatedFilenameInfo::ClassVersionNumber) throw RedirectionFileVersionMismatch();
    JSONSerialize(tree, "IsSyn", info->isSynonym);
    SharingPtr<JSONValue> names;
    JSONSerialize(tree, "Names", names);
    for (const SharingPtr<JSONValue>& element : Get<JSONArray>(names)) {
        AutoUString<UTF8> name;
        DownloadNameOfFile entry;
        JSONSerialize(element, "Name", name);
        JSONSerialize(element, "DLIndex", entry.dlIndex);
        entry.name = UTF8ToStd(name.Ref());
        // Stored names are later joined to the target folder, where files are deleted and moved,
        // so a name such as "../x" would reach outside it. One bad name rejects the whole list
        // rather than just its entry.
        if (!IsPlainFileName(entry.name)) throw BadStoredName();
        info->names.push_back(std::move(entry));
    }
    return info;
}

// Deletes a bad list file; reading never fails, so a file that will not go stays.
void DeleteBadList(const FileLocation& path) {
    try {
        ForceNonexistenceWithRetry(path);
    } catch (const std::exception&) {
    }
}

// The regular files of the work folder whose names match `pattern`.
std::vector<FileLocation> ListFiles(const FileLocation& folder, std::string_view pattern) {
    std::vector<FileLocation> files;
    UnixPlatform::FileLoop loop;
    for (loop.Start(folder, true, StdToUTF8Ref(pattern)); loop.Unfinished(); ++loop)
        if (loop.Current().IsFile()) files.push_back(loop.Current().Location());
    return files;
}

bool IsOwnRedirectFile(const RelatedFilenameInfo& info, const FileLocation& workFolder,
                       const FileLocation& file) {
    for (const std::string& redirect : info.redirectNames)
        if (ChildOf(workFolder, redirect) == file) return true;
    return false;
}

void DeleteIfPresent(const FileLocation& location) {
    if (ExistsAt(location)) ForceNonexistenceWithRetry(location);
}

} // namespace

FileName DownloadNameOfFile::AsFileName() const {
    return FileName(StdToUTF8Ref(name));
}

void RelatedFilenameInfoCompared::Clear() {
    newPresent.clear();
    oldPresent.clear();
    oldMissing.clear();
    keptPresent.clear();
    toCreate.clear();
}

// The first entry of a name wins: after Add("a", 0), Add("a", 3) changes nothing and the index
// stays 0. Empty names are dropped silently.
void RelatedFilenameInfo::Add(std::string_view name, std::uint32_t position) {
    if (name.empty()) return;
    for (const DownloadNameOfFile& entry : names)
        if (SameFileName(entry.name, name)) return;
    names.push_back({std::string(name), position});
}

// Order matters, because the list is saved under the first redirect name and the others are only
// read and cleaned up. The position is not used.
void RelatedFilenameInfo::AddRedirectFilename(std::string_view name, std::uint32_t) {
    if (name.empty()) return;
    for (const std::string& redirect : redirectNames)
        if (SameFileName(redirect, name)) return;
    redirectNames.emplace_back(name);
}

// A position past the end gives a shared empty entry, so the returned reference is valid in that
// case too. A reference to a real entry lasts only until `names` changes.
const DownloadNameOfFile& RelatedFilenameInfo::GetAt(std::size_t position) const {
    static const DownloadNameOfFile empty;
    return position < names.size() ? names[position] : empty;
}

std::string RelatedFilenameInfo::GetRedirectNameAt(std::size_t position) const {
    return position < redirectNames.size() ? redirectNames[position] : std::string();
}

// The result is a position in `names`, not an entry's dlIndex; -1 means not found.
std::int32_t
RelatedFilenameInfo::FindDownloadNameOfFileInList(const DownloadNameOfFile& entry) const {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (SameFileName(names[i].name, entry.name)) return static_cast<std::int32_t>(i);
    return -1;
}

// Returns the number of names left; a position past the end removes nothing.
std::size_t RelatedFilenameInfo::removeAt(std::size_t position) {
    if (position < names.size()) names.erase(names.begin() + static_cast<std::ptrdiff_t>(position));
    return names.size();
}

// Fills gaps only: a known hash or size is kept even if `other` has a different one. Value and
// algorithm go over together, since one means nothing without the other.
void RelatedFilenameInfo::CopyHashAndSizeIfNeeded(const RelatedFilenameInfo& other) {
    if (!hashKnown && other.hashKnown) {
        hashValue = other.hashValue;
        hashAlgorithm = other.hashAlgorithm;
        hashKnown = true;
    }
    if (!sizeKnown && other.sizeKnown) {
        size = other.size;
        sizeKnown = true;
    }
}

// An ordinal of -1 means the item has none; the first argument is then false, and the cast value
// 4294967295 that goes with it is no real ordinal.
std::string RelatedFilenameInfo::GetDownloadWorkName() const {
    return DownloadWorkNameUtil(ordinal != -1, static_cast<std::uint32_t>(ordinal), hashAlgorithm,
                                hashValue);
}

// Returns whether a list is stored afterwards. An info without names removes the file instead of
// writing an empty list, which is how DeleteDefunctRedirections gets rid of a list whose last name
// it took away.
bool SaveDownloadInfoFileListToFile(const RelatedFilenameInfo& info, const FileLocation& folder,
                                    std::string_view name) {
    const FileLocation target = ChildOf(folder, name);
    if (info.names.empty()) {
        ForceNonexistenceWithRetry(target);
        return false;
    }
    const std::string text = ListText(info);
    // The text is written to a neighbour first, for example "sha1_ab_" for "sha1_ab", and then
    // moved onto the target, so a write that fails leaves the former list as it was. The path is
    // built from the target's parent because `folder` may itself be the list file.
    const FileLocation sibling =
        target.Parent().Child(StdToUTF8Ref(UTF8ToStd(target.Name().NameURef()) + "_"));
    FileReplacingDataSink sink;
    StartReceiveAndEnd(sink(sibling, sibling), ConstData(std::string_view(text)));
    ForceMoveFile(sibling, target);
    return true;
}

// Only the first name holds the list; files under the other names are removed after it is saved,
// so that the merging read does not bring back their outdated entries. Without names nothing is
// written and the result is false.
bool SaveDownloadInfoFileListToFile(const RelatedFilenameInfo& info, const FileLocation& folder,
                                    const std::vector<std::string>& names) {
    if (names.empty()) return false;
    const bool saved = SaveDownloadInfoFileListToFile(info, folder, names.front());
    for (std::size_t i = 1; i < names.size(); ++i)
        ForceNonexistenceWithRetry(ChildOf(folder, names[i]));
    return saved;
}

// Never returns null. A missing file, one that does not parse and one of another version all give
// an empty list, so callers can't tell them apart and treat each as "nothing placed before".
std::shared_ptr<RelatedFilenameInfo>
RelatedFilenameInfo::ReadDownloadInfoFileListFromFile(const FileLocation& folder,
                                                      std::string_view name, bool deleteIfBad) {
    const FileLocation path = ChildOf(folder, name);
    if (!ExistsAt(path)) return std::make_shared<RelatedFilenameInfo>();
    std::shared_ptr<RelatedFilenameInfo> info;
    try {
        info = ParseList(path);
    } catch (const std::exception&) {
        if (deleteIfBad) DeleteBadList(path);
        return std::make_shared<RelatedFilenameInfo>();
    }
    // A well-formed list without names says nothing about the target folder, so it is removed like
    // a bad one.
    if (deleteIfBad && info->names.empty()) {
        DeleteBadList(path);
        return std::make_shared<RelatedFilenameInfo>();
    }
    return info;
}

// Items that are grouped now may have stored their lists separately before, so the lists of all
// the redirect names are joined. With {x} in the first and {x, y} in the second the result is x,
// y, and x keeps the index from the first. Only the names are carried over, not the synonym flag.
std::shared_ptr<RelatedFilenameInfo> RelatedFilenameInfo::ReadDownloadInfoFileListFromFile(
    const FileLocation& folder, const std::vector<std::string>& names, bool deleteIfBad) {
    auto merged = std::make_shared<RelatedFilenameInfo>();
    for (const std::string& name : names) {
        const auto stored = ReadDownloadInfoFileListFromFile(folder, name, deleteIfBad);
        for (const DownloadNameOfFile& entry : stored->names)
            merged->Add(entry.name, entry.dlIndex);
    }
    return merged;
}

bool DownloadNameOfFileExists(const FileLocation& folder, const DownloadNameOfFile& entry) {
    return ExistsAt(folder.Child(StdToUTF8Ref(entry.name)));
}

bool FileAtIndexExists(const RelatedFilenameInfo& info, const FileLocation& folder,
                       std::size_t position) {
    return position < info.names.size() && DownloadNameOfFileExists(folder, info.names[position]);
}

// Makes room for a fresh source: the target files of the earlier lists go, then those of the
// current names, which no stored list may mention.
void CleanupPreviousRedirection(const RelatedFilenameInfo& info, const FileLocation& workFolder,
                                const FileLocation& targetFolder) {
    for (const std::string& redirect : info.redirectNames) {
        const FileLocation stored = ChildOf(workFolder, redirect);
        if (!ExistsAt(stored)) continue;
        const auto previous =
            RelatedFilenameInfo::ReadDownloadInfoFileListFromFile(workFolder, redirect, true);
        for (const DownloadNameOfFile& entry : previous->names)
            ForceNonexistenceWithRetry(targetFolder.Child(StdToUTF8Ref(entry.name)));
        // The list goes after the files it names, so if deleting one of them throws, the list is
        // still there to find the rest at the next attempt.
        ForceNonexistenceWithRetry(stored);
    }
    for (const DownloadNameOfFile& entry : info.names)
        DeleteIfPresent(targetFolder.Child(StdToUTF8Ref(entry.name)));
}

// Takes this download's names away from the lists of other downloads, along with the target files,
// whose content came from those downloads. If another list holds {a, b} and this download claims
// b, the target file b is deleted and the other list is saved as {a}.
void DeleteDefunctRedirections(const RelatedFilenameInfo& info, const FileLocation& workFolder,
                               const FileLocation& targetFolder) {
    for (const std::string_view algorithm : {"sha1", "sha256"}) {
        // Listed first: saving another list adds and renames files in the folder.
        for (const FileLocation& file : ListFiles(workFolder, std::string(algorithm) + "_*")) {
            if (IsOwnRedirectFile(info, workFolder, file)) continue;
            // Since bad lists are deleted on reading, a file in the work folder that matches the
            // pattern but holds no usable list is removed here.
            const auto other =
                RelatedFilenameInfo::ReadDownloadInfoFileListFromFile(file, "", true);
            bool removed = false;
            for (const DownloadNameOfFile& entry : info.names) {
                const std::int32_t at = other->FindDownloadNameOfFileInList(entry);
                if (at < 0) continue;
                other->removeAt(static_cast<std::size_t>(at));
                removed = true;
                DeleteIfPresent(targetFolder.Child(StdToUTF8Ref(entry.name)));
            }
            if (removed) SaveDownloadInfoFileListToFile(*other, file, "");
        }
    }
}

// Returns how many names are in just one of the two lists. Take old {a, b}, new {b, c}, with files
// a and b in the target folder: a goes to oldPresent, b to keptPresent, c to toCreate, and the
// result is 2. An item's first number is a position in the old list for oldPresent and oldMissing,
// and in the new list for the others; the second is 1 if the file exists and 2 if not.
std::uint32_t CompareListsOfRelatedFiles(const RelatedFilenameInfo& newInfo,
                                         const RelatedFilenameInfo& oldInfo,
                                         RelatedFilenameInfoCompared& compared,
                                         const FileLocation& targetFolder) {
    compared.Clear();
    std::uint32_t count = 0;
    for (std::size_t k = 0; k < oldInfo.names.size(); ++k) {
        const std::int32_t old = static_cast<std::int32_t>(k);
        const bool present = DownloadNameOfFileExists(targetFolder, oldInfo.names[k]);
        const std::int32_t j = newInfo.FindDownloadNameOfFileInList(oldInfo.names[k]);
        if (j == -1) {
            ++count;
            if (present)
                compared.oldPresent.push_back({old, 1, -1});
            else
                compared.oldMissing.push_back({old, 2, -1});
        } else if (present) {
            compared.keptPresent.push_back({j, 1, old});
        } else {
            // The name is in both lists but its file is gone. This does not raise the count, so a
            // result of 0 does not mean that every file is there.
            compared.toCreate.push_back({j, 2, old});
        }
    }
    for (std::size_t i = 0; i < newInfo.names.size(); ++i) {
        if (oldInfo.FindDownloadNameOfFileInList(newInfo.names[i]) != -1) continue;
        ++count;
        const std::int32_t position = static_cast<std::int32_t>(i);
        const bool present = DownloadNameOfFileExists(targetFolder, newInfo.names[i]);
        // A new name whose file already exists goes into both toCreate and newPresent:
        // PushTargetFilesIntoPlace deletes the file it finds and then makes its own.
        compared.toCreate.push_back({position, present ? 1 : 2, -1});
        if (present) compared.newPresent.push_back({position, 1, -1});
    }
    return count;
}

// With an existing `source`, the earlier placement is cleared and the source goes to every name.
// Without one, the files of the last placement are reused by renaming and copying within the
// target folder, and NotPlaced tells that none of them could serve.
RelatedFilenameInfo::PushTargetFilesInPlaceResult RelatedFilenameInfo::PushTargetFilesIntoPlace(
    const FileLocation& workFolder, const FileLocation& targetFolder, const FileLocation& source,
    bool saveWhenChanged, bool mayMoveSource) {
    const auto target = [&](std::string_view name) {
        return targetFolder.Child(StdToUTF8Ref(name));
    };
    if (!source.IsEmpty() && ExistsAt(source)) {
        CleanupPreviousRedirection(*this, workFolder, targetFolder);
        DeleteDefunctRedirections(*this, workFolder, targetFolder);
        // Only the last name may take the source by a move, because the copies before it still
        // read from it: three names mean two copies and then one move.
        for (std::size_t i = 0; i < names.size(); ++i) {
            const FileLocation destination = target(names[i].name);
            if (destination == source) continue;
            // A target file is taken as in place by its name alone later: a copy that fails
            // (a full disk) must leave no part of it there.
            if (mayMoveSource && i + 1 == names.size())
                ForceMoveFileWithRetry(source, destination);
            else
                CopyFileWhole(source, destination);
        }
        // Saved last. The cleanup above removed the earlier lists, so if a copy throws, no list
        // vouches for the files already placed, and a later call without a source deletes them as
        // files of new names.
        SaveDownloadInfoFileListToFile(*this, workFolder, redirectNames);
        return InPlace;
    }

    // Must come before the comparison, or a file placed by another download under one of these
    // names could count as present.
    DeleteDefunctRedirections(*this, workFolder, targetFolder);
    const auto old = ReadDownloadInfoFileListFromFile(workFolder, redirectNames, true);
    RelatedFilenameInfoCompared compared;
    bool changed = CompareListsOfRelatedFiles(*this, *old, compared, targetFolder) != 0;
    // A file under a new name was not placed by this download.
    for (const ListComparisonItem& item : compared.newPresent)
        ForceNonexistenceWithRetry(target(names[static_cast<std::size_t>(item.index)].name));
    if (!compared.oldMissing.empty()) changed = true;

    // Names are unique within the list, so equal counts mean that each name has its file already.
    bool placed = compared.keptPresent.size() == names.size();
    if (!placed) {
        // Files of names this download no longer has go to names that lack their file.
        std::string filled;
        std::size_t next = 0;
        // Pairs leftover files with missing names in order; in the example at
        // CompareListsOfRelatedFiles, a is renamed to c and nothing remains to be made. The first
        // file filled this way becomes the source of the copies below.
        for (; next < compared.oldPresent.size() && next < compared.toCreate.size(); ++next) {
            // This index belongs to the old list, while the one for `to` belongs to the current
            // list; swapping them would move the wrong files.
            const std::string& from =
                old->names[static_cast<std::size_t>(compared.oldPresent[next].index)].name;
            const std::string& to =
                names[static_cast<std::size_t>(compared.toCreate[next].index)].name;
            ForceMoveFileWithRetry(target(from), target(to));
            if (filled.empty()) filled = to;
        }
        placed = next == compared.toCreate.size();
        if (!placed) {
            // Nothing was renamed, so a kept file serves as the source: with old {a}, new {a, d}
            // and a in place, d becomes a copy of a.
            if (filled.empty() && !compared.keptPresent.empty())
                filled = names[static_cast<std::size_t>(compared.keptPresent.front().index)].name;
            if (!filled.empty()) {
                for (; next < compared.toCreate.size(); ++next)
                    ForceCopyFileWithRetry(
                        target(filled),
                        target(
                            names[static_cast<std::size_t>(compared.toCreate[next].index)].name));
                // Needed when both lists hold the same names and only a file was missing: the
                // comparison then counts 0, yet the target folder has changed.
                changed = true;
                placed = true;
            }
        }
    }
    if (!placed) {
        // The first redirect file stays for the next attempt.
        for (std::size_t i = 1; i < redirectNames.size(); ++i)
            ForceNonexistenceWithRetry(ChildOf(workFolder, redirectNames[i]));
        return NotPlaced;
    }
    // When saveWhenChanged is false the stored list stays as it was, even if files were renamed or
    // copied above.
    if (saveWhenChanged && changed)
        SaveDownloadInfoFileListToFile(*this, workFolder, redirectNames);
    return InPlace;
}

// Groups the items so that the earliest required one stands for the others. With 0 "a" and 1 "b"
// required and of equal hash, and 2 "a" again, entry 0 gets the names a and b and the related
// index 2, entry 1 becomes a synonym and entry 2 a repeated name. All entries are filled in first,
// because the pairing reads the hash and redirect name of later ones.
DownloadListRelator::DownloadListRelator(const DownloadList& list) : list(list) {
    const std::uint32_t count = list.GetCount();
    infos.resize(count);
    for (std::uint32_t i = 0; i < count; ++i)
        initRelatedInfo(i);
    // Written as `i + 1 < count` because `count - 1` would wrap around for an empty list.
    for (std::uint32_t i = 0; i + 1 < count; ++i) {
        RelatedFilenameInfo& first = infos[i];
        // Entries already taken into an earlier group don't start one of their own.
        if (!first.required || first.isSynonym || first.sameNameAsEarlier) continue;
        const std::string name = list.GetDownloadFileInfo(i).GetName();
        for (std::uint32_t d = i + 1; d < count; ++d) {
            RelatedFilenameInfo& later = infos[d];
            const std::string laterName = list.GetDownloadFileInfo(d).GetName();
            if (SameFileName(name, laterName)) {
                // A hash learned here counts for the items that follow: if the first "a" has none
                // but the second does, a later "b" with that hash still joins the group.
                first.CopyHashAndSizeIfNeeded(later);
                // Add would drop the repeated name and its index with it, so the index is kept
                // apart for SetHashVerified.
                first.relatedIndices.push_back(d);
                later.sameNameAsEarlier = true;
                first.AddRedirectFilename(later.GetRedirectNameAt(0), d);
            } else if (first.hashKnown && later.hashKnown &&
                       first.hashAlgorithm == later.hashAlgorithm &&
                       first.hashValue == later.hashValue && later.required) {
                first.CopyHashAndSizeIfNeeded(later);
                first.Add(laterName, d);
                // The later item's redirect name joins the group so that a list stored under it
                // earlier is read, merged and cleaned up with the rest.
                first.AddRedirectFilename(later.GetRedirectNameAt(0), d);
                later.isSynonym = true;
            }
        }
    }
}

void DownloadListRelator::initRelatedInfo(std::uint32_t position) {
    const DownloadFileInfo& item = list.GetDownloadFileInfo(position);
    RelatedFilenameInfo& info = infos[position];
    info.index = static_cast<std::int32_t>(position);
    info.required = item.required;
    info.sizeKnown = item.GetNumericFileSize(info.size);
    info.hashAlgorithm = item.hashAlgorithm;
    info.hashValue = item.hashValue;
    // The text "null" counts as no hash; otherwise all items carrying it would be grouped as the
    // same file.
    info.hashKnown =
        !info.hashAlgorithm.empty() && !info.hashValue.empty() && info.hashValue != "null";
    info.ordinal = item.byOrdinal ? static_cast<std::int32_t>(item.ordinal) : -1;
    info.Add(item.GetName(), position);
    info.AddRedirectFilename(item.GetRedirectName(), position);
}

// One verified file vouches for its whole group: in the constructor's example, position 0 marks
// items 0, 1 and 2. `target` may be a shorter list than the one grouped, so each index is checked
// against it; `position` itself must be valid in the grouped list.
void DownloadListRelator::SetHashVerified(std::uint32_t position, DownloadList& target) const {
    const RelatedFilenameInfo& info = infos[position];
    for (const DownloadNameOfFile& entry : info.names)
        if (entry.dlIndex < target.GetCount()) target.SetHashVerified(entry.dlIndex);
    for (const std::uint32_t related : info.relatedIndices)
        if (related < target.GetCount()) target.SetHashVerified(related);
}
