// UnixPlatform::FolderChanges: the names of the entries that appeared in one folder, left it or
// were renamed in it, as the kernel reports them (inotify), so that a listing of the folder can be
// kept current without reading the folder again (FolderListing.h). The watch follows the folder
// itself, wherever its path leads later, and it reports what every process changes there.
//
//     FolderChanges changes(folderDescriptor);
//     std::vector<std::string> names;
//     if (changes.Watching() && changes.TakeChangedNames(names)) Recheck(names);
#pragma once

#include <string>
#include <vector>

namespace UnixPlatform {

class FolderChanges {
public:
    // Watches the folder open at `folderDescriptor`; the descriptor stays the caller's. Not
    // watching when the system refuses: no watch or instance left, or no /proc to name the folder.
    explicit FolderChanges(int folderDescriptor);
    ~FolderChanges();
    FolderChanges(const FolderChanges&) = delete;
    FolderChanges& operator=(const FolderChanges&) = delete;

    bool Watching() const noexcept { return descriptor_ != -1; }
    // Appends to `names` the names of the entries created, deleted or renamed (either name) since
    // the watch began or since the last call, and answers true; a name may come more than once,
    // and a change undone since comes all the same. Answers false, from then on, when the watch
    // lost track: more changes came than the kernel queues, or the folder was deleted or its file
    // system unmounted. Nothing ever waits for a change.
    bool TakeChangedNames(std::vector<std::string>& names);

private:
    int descriptor_ = -1;
    bool lost_ = false;
};

} // namespace UnixPlatform
