// The names of collected files: the file sets named by the client settings
// "_ZELClient_ArchiveManager_FileSet-<set>", the conditioning of set names, and the archive name
// "<set>_<n>_<reduced file name>" under which a collected copy is stored and sent.
#pragma once

#include "agent/settings/arrays/SettingArray.h"
#include "agent/sites/filelist/STDFileList.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/io/filelocation/FileName.h"

#include <cstdint>
#include <vector>

// An index at or beyond the number of file sets.
class BadArchiveIndex : public DebuggableException {};
// An archive name longer than a file name may be.
class IllegalFileNameLength : public DebuggableException {};

// The file-set settings, read once when the list is made, in the order of the settings store.
class ArchiveSettingsList {
public:
    ArchiveSettingsList();
    std::uint32_t GetArchiveCount() const { return static_cast<std::uint32_t>(items_.size()); }
    // BadArchiveIndex at or beyond the count.
    const SettingItem& GetSettingItem(std::uint32_t index) const;

private:
    std::vector<SettingItem> items_;
};

// The set name as a file name; empty when the text is empty, above 100 bytes, begins with "_", or
// holds "/", "\", ":", "*", "?", '"', ">", "<" or "..".
FileName ConditionFileSetName(const UStringRef<UTF8>& text);
// ASCII letters, digits, "_", "." and "-": the bytes a file's own name keeps in its archive name.
bool IsValidChar(std::uint8_t byte);
// Whether `name` is "<set>_<digits>_<more>" (prefixes compared with case). IllegalFileName when
// nothing follows "<set>_" or "<set>_<digits>_".
bool IsNamePartOfFileset(const FileName& name, const FileName& set);
// The first "<set>_<n>_<reduced name>" for n = 0, 1, … that is not reserved, is not `fileName`
// itself and is the name of no item of either list. IllegalFileNameLength when the candidate is
// too long for a file name.
FileName PrettyGoodName(const FileName& set, const FileName& fileName, const STDFileList& previous,
                        const STDFileList& current);

// Selects the file into `current` under its archive name: the name its previous record (same URL)
// bore when that still belongs to the set and is listed, else a new one. A file whose status
// cannot be read or whose name cannot be made is left out with a debug message ("skipping file",
// "skipping illegal filename", "skipping long filename"); other failures pass through.
void ArchiveSelectedFile(const STDFileList& previous, STDFileList& current, const FileName& set,
                         const FileLocation& file);
