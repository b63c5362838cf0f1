// The agent's folders in its storage folder, made again when an action or a person removed them
// under the running agent: the data folder, its global, log and relay-chain folders, and the
// download folders, as the start-up makes them; then the agent log, the sites' database and the
// action history open their files anew in the new folders. What is kept outside the data folder
// (the settings file with the computer id and the registration state, the key storage) is not
// touched, so the agent stays the computer the server knows. The folders are looked at when the
// held data folder was removed, after a failed step, and otherwise once a minute
// (FolderRemovalWatch), so that a pass at rest costs one fstat.
#include "agent/client/AgentLoopServices.h"
#include "agent/client/loop/FolderRemovalWatch.h"

#include "agent/actions/ActionManager.h"
#include "agent/actions/downloads/ClientDownloadManager.h"
#include "agent/control/log/AgentLog.h"
#include "agent/sites/Site.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/textview/StdTextViews.h"

#include <sys/stat.h>

#include <cerrno>
#include <vector>

namespace {

std::string PathText(const FileLocation& location) {
    return UTF8ToStd(location.PathRef());
}

// Gone: nothing at all stands at the name (a file or a link there is left alone, as the
// start-up leaves it).
bool Gone(const FileLocation& folder) {
    if (folder.IsEmpty()) return false;
    struct stat status {};
    return ::lstat(folder.LibPath().begin(), &status) != 0 && errno == ENOENT;
}

// The download manager's folders, made private as the start-up makes them.
std::vector<FileLocation> DownloadFolders() {
    const ClientDownloadManager& downloads = ClientDownloadManager::The();
    return {downloads.GetStoragePath(), downloads.GetCacheLoc(), downloads.GetUtilityCache(),
            downloads.GetDownloadCache(), downloads.GetVornhiveCacheLoc()};
}

class AgentStorageFolders final : public StorageFolders {
public:
    RestoredFolders RestoreMissingFolders(bool afterFailure) override {
        if (!watch.CheckDue(afterFailure)) return {};
        RestoredFolders restored = RestoreGoneFolders();
        watch.Checked(PathText(StoragePath::GetDataLocation()));
        return restored;
    }

private:
    RestoredFolders RestoreGoneFolders() {
        RestoredFolders restored;
        const FileLocation storageFolders[] = {
            StoragePath::GetDataLocation(), StoragePath::GetGlobalLocation(),
            StoragePath::GetLogLocation(), StoragePath::GetRelayChainLocation()};
        std::vector<FileLocation> downloadFolders;
        for (const FileLocation& folder : storageFolders)
            if (Gone(folder)) restored.made.push_back(PathText(folder));
        for (const FileLocation& folder : DownloadFolders())
            if (Gone(folder)) downloadFolders.push_back(folder);
        if (restored.made.empty() && downloadFolders.empty()) return restored;
        restored.dataFolder = Gone(StoragePath::GetDataLocation());
        const bool globalFolder = Gone(StoragePath::GetGlobalLocation());

        StoragePath::Create();
        for (const FileLocation& folder : downloadFolders) {
            ForcePrivateDirectoryExistence(folder);
            restored.made.push_back(PathText(folder));
        }
        // The log's open file went with its folder.
        Log::Close();
        if (restored.dataFolder) Site::CloseSiteDataDb();
        if (globalFolder)
            ActionManager::The().InitializeActionHistory(StoragePath::GetActionHistoryLocation());
        return restored;
    }

    FolderRemovalWatch watch;
};

} // namespace

std::unique_ptr<StorageFolders> MakeAgentStorageFolders() {
    return std::make_unique<AgentStorageFolders>();
}
