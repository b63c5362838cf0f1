// A site whose folder vanished under the running agent (an action moved or removed it): it is
// told once, kept out of evaluation and gathering, and then erased in place and gathered again,
// as a site whose stored data no longer loads is at start-up.
#include "agent/sites/Site.h"

#include "agent/sites/content/AdviceList.h"
#include "agent/sites/content/ContentLog.h"
#include "agent/sites/content/MessageFile.h"
#include "files/storage/ActionFolderModes.h"
#include "foundation/io/fileio/FileOperations.h"
#include "foundation/io/fileio/UnixFileInfo.h"

#include <sys/stat.h>

#include <string>

namespace {

// Removes the entry at `location` unless it is a folder (through links) or nothing; a link is
// removed, never what it leads to.
void RemoveWhatIsNoFolder(const FileLocation& location) {
    UnixPlatform::UnixFileInfo info;
    info.Set(location);
    if (info.Exists() && !S_ISDIR(info.Mode())) ForceNonexistence(location);
}

} // namespace

bool Site::NoticeVanishedFolder() {
    if (m_folderVanished) return true;
    UnixPlatform::UnixFileInfo info;
    info.Set(m_siteFolder);
    if (info.Exists()) return false;
    m_folderVanished = true;
    ContentLog::MakeEntry("The folder of site '" + EncodingCast<std::string>(m_name.Ref()) +
                          "' vanished: the site is erased and gathered again");
    return true;
}

void Site::EraseForGatheringAgain() {
    while (MessageFile* file = FirstMessageFile()) {
        try {
            AdviceList::TheAdviceList().Problematic(*file, false);
        } catch (...) {
        }
        delete file;
    }
    m_deletedFileIds.clear();
    DeleteAllDataInDb(m_name.Ref());
    // Whatever stands at the folder's name now is not the site's data either: a tree goes with
    // everything in it, and anything else that came there since the folder went (a file, a link,
    // a FIFO) goes as one entry, or the folders could never be made again.
    DeleteAllFilesInSiteDirectory(m_name.Ref());
    RemoveWhatIsNoFolder(m_siteFolder);
    m_omittedFiles = OmittedFileList(m_dataFolder);
    SetVersionInfo(0, ConstManyVersionRef());
    m_requestedVersion = 0;
    m_requestedByManyVersion = false;
    CreateSiteDirectories(m_siteType.IsMailboxSite() ? 0700 : cActionFolderMode);
    m_folderVanished = false;
    MarkForAutomaticGather();
}
