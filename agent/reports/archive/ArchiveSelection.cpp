// Selecting a file of a file set under its archive name.
#include "agent/control/log/EMsg.h"
#include "agent/reports/archive/ArchiveFolders.h"
#include "agent/reports/archive/ArchiveNames.h"
#include "foundation/formats/url/UnixFileURL.h"
#include "foundation/io/fileio/FileItem.h"
#include "foundation/io/fileio/FileLayerErrors.h"
#include "foundation/io/filelocation/FileNameErrors.h"

namespace {

// The previous record's name, when the file keeps it in this build.
bool KeepsPreviousName(const STDFileItem* record, const STDFileList& previous,
                       const FileName& set) {
    return record && !record->Name().IsEmpty() && IsNamePartOfFileset(record->Name(), set) &&
           !ArchivedReservedName(record->Name().NameURef()) &&
           previous.LookupByName(record->Name());
}

} // namespace

void ArchiveSelectedFile(const STDFileList& previous, STDFileList& current, const FileName& set,
                         const FileLocation& file) {
    try {
        UnixPlatform::FileItem status;
        status.Lookup(file);
        const FileItem item(status);
        if (!item.Info().Exists()) throw FileItemError(file, 0);
        const FileName ownName = file.Name();
        const STDFileItem* record = previous.FindByPreHAURL(MakeFileURL(file));
        const FileName name = KeepsPreviousName(record, previous, set)
                                  ? record->Name()
                                  : PrettyGoodName(set, ownName, previous, current);
        current.AddItem(STDFileItem(file, name.NameURef(), item.ModificationTime(),
                                    item.Info().Size(), ManyVersion(), ManyVersion()));
    } catch (const IllegalFileName&) {
        DebugMessage("ArchiveManager: BuildArchive: skipping illegal filename");
    } catch (const FileItemError&) {
        DebugMessage("ArchiveManager: BuildArchive: skipping file");
    } catch (const IllegalFileNameLength&) {
        DebugMessage("ArchiveManager: BuildArchive: skipping long filename");
    }
}
