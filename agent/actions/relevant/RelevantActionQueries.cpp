// Relevance of actions through their groups, and the start-up purge of pre-cached downloads.
#include "agent/actions/relevant/RelevantActionQueries.h"

#include "agent/sites/advice/ContentAdviceList.h"
#include "agent/sites/content/AdviceList.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/MessageFileOwner.h"
#include "agent/sites/content/MessageLocation.h"
#include "agent/sites/versions/SiteVersionNumbers.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/fileerrors/FileIOError.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

constexpr MessageFlags cSubActionFlags =
    MessageFlag::relevant | MessageFlag::leaf | MessageFlag::multiActionGroup;

bool IsRelevantSubAction(const MessageLocation& location, std::uint64_t actionId) {
    return (location.Flags() & cSubActionFlags) == cSubActionFlags &&
           location.DravinID() == actionId && location.File().Owner().IsActionSite();
}

// The action id an entry's name stands for, when it is nothing but decimal digits.
bool DecimalName(const std::string& name, std::uint64_t& id) {
    id = 0;
    return ConstDataToUint64(ConstData(std::string_view(name)), id);
}

} // namespace

bool IsRelevantAction(const RelevantActionList& list, AdviceList& advice, std::uint64_t actionId) {
    if (list.Listed(actionId)) return true;
    auto* groups = dynamic_cast<ContentAdviceList*>(&advice);
    if (groups == nullptr) return false;
    const std::uint32_t count = advice.Count();
    for (std::uint32_t index = 0; index < count; ++index) {
        if (!IsRelevantSubAction(advice[index], actionId)) continue;
        try {
            const std::uint32_t leader = groups->GetMultiActionGroupLeaderIndex(index);
            return list.Listed(advice[leader].DravinID());
        } catch (const NoGroupLeader&) {
            return false;
        }
    }
    return false;
}

void PurgeNonRelevantPreCacheDownloads(const FileLocation& root, bool preCacheEnabled,
                                       const std::function<bool(std::uint64_t)>& isRelevant) {
    namespace fs = std::filesystem;
    // Names are gathered first, so that no folder is read while its entries go. Only real
    // folders of the root are looked into: a link there may lead anywhere.
    std::vector<fs::path> doomed;
    std::error_code error;
    const fs::path rootPath(UTF8ToStd(root.PathRef()));
    for (fs::directory_iterator folder(rootPath, error), end; !error && folder != end;
         folder.increment(error)) {
        std::error_code inner;
        if (!fs::is_directory(folder->symlink_status(inner))) continue;
        for (fs::directory_iterator entry(folder->path(), inner); !inner && entry != end;
             entry.increment(inner)) {
            std::uint64_t id = 0;
            const std::string name = entry->path().filename().string();
            if (preCacheEnabled && DecimalName(name, id) && isRelevant(id)) continue;
            doomed.push_back(entry->path());
        }
    }
    for (const fs::path& path : doomed) {
        std::error_code status;
        if (fs::is_directory(fs::symlink_status(path, status))) {
            try {
                StoragePath::DeleteIfEqualToOrBelowDataLocation(
                    FileLocation(StdToUTF8Ref(path.string())));
            } catch (const FileIOError&) {
                // What cannot be deleted now is tried again at the next start.
            }
            continue;
        }
        // A file or a link itself: it lies in a folder of the root, below the data folder.
        std::error_code removal;
        fs::remove(path, removal);
    }
}
