// Walking a folder tree that another user may have built, of any depth, in bounded stack and
// descriptors. The walk is a loop, not a recursion: it keeps, for each folder on the way down,
// the names still to be visited there and the folder's name, device and inode, and holds only a
// few of those folders open (FolderChain). It never opens "..": to go back up to a folder it no
// longer holds, it opens that folder again downwards, by name, from the nearest folder above it
// that it still holds, checking each folder on the way against the device and inode it had. A
// folder moved elsewhere while the walk ran stops it with FolderMovedError instead of letting it
// act in another part of the file system. (On a bind mount, whose root is not its file system's
// root, the system checks at every ".." that the folder is still below the mount's root by
// walking up to it, so that a walk through ".." would cost the square of the depth.)
//
// The walk lists each folder once, when it enters it, and hands out each name in turn; the caller
// looks at the entry relative to Folder() and decides whether to Enter() it. Entering opens the
// entry with O_NOFOLLOW, so that a folder swapped for a link meanwhile is refused (ELOOP or
// ENOTDIR) and can be taken for the link it is; only a walk that asks for it enters a link to a
// folder, and then at most 40 nested ones (a folder entered through a link stays open until the
// walk is back, so that no folder is ever opened again through a link). A folder that is already
// on the way down (a cycle through links or mounts) is never entered again.
//
//     TreeWalk walk(folder, location);
//     while (walk.Next())
//         if (walk.Step() == TreeWalk::Steps::Entry && IsFolder(walk) && walk.Enter()) continue;
//         else Act(walk.Folder(), walk.Name());
//
// Costs are linear in the entries listed times the number of checkpoint levels (FolderChain):
// no path is walked again from the top, and a location (for messages) is made only when asked
// for.
#pragma once

#include "foundation/io/fileio/UnixFolderDescriptors.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace UnixPlatform {

// The folders from the top of a walk down to the one it is in, of which only some are held open:
// the innermost, those since the last depth that is a multiple of 16, of the multiples of 16
// those since the last multiple of 256, of those those since the last multiple of 4,096, and so
// on, with the top; and every folder reached through a link, with the folder above it. A folder
// that is not held is opened again when the walk comes back to it, downwards by name from the
// nearest folder above it that is held, each folder on the way checked against the device and
// inode it had. So at most 15 folders are held for each power of 16 up to the depth (76 at a
// million levels), and going back up opens each folder again at most once for each such power:
// a walk costs the entries it lists times about log16 of its depth. With that spacing two walks
// side by side (a copy) and the links one may pass (40, each with the folder above it) stay well
// under the 1,024 descriptors a process is commonly allowed; a smaller spacing would hold fewer
// and open more again.
class FolderChain {
public:
    // The checkpoints' spacing: the folders held at each level of checkpoints.
    static constexpr std::size_t cCheckpointSpacing = 16;
    // The most folders a chain of up to 16^5 (about a million) levels holds open at once, those
    // entered through links and the folders above them aside: 15 for each power of 16 below the
    // depth, the top, and one while a folder is opened again on the way to another.
    static constexpr std::size_t cOpenFolders = 5 * (cCheckpointSpacing - 1) + 2;

    // Starts at the open folder `top`.
    explicit FolderChain(OwnedDescriptor top);

    // Puts the open folder `inside`, the entry `name` of the innermost folder, at the end.
    // `throughLink`: it was reached through a link, so that it cannot be opened again by name
    // without following the link; it is held, with the folder above it, until it is the innermost
    // again. A folder whose status cannot be read throws the mapped error naming `location()`.
    void Push(OwnedDescriptor inside, std::string name, bool throughLink,
              const std::function<FileLocation()>& location);
    // Takes the innermost folder off the chain and gives its descriptor; the folder above is the
    // innermost one again, open. When that had to be opened again and a folder on the way to it
    // is no longer the folder it was (or no longer there), throws FolderMovedError naming
    // `folderAt(depth)` of the folder above the one that changed; another failure to open one
    // throws the mapped error naming it. The locations are made only then.
    OwnedDescriptor Pop(const std::function<FileLocation(std::size_t depth)>& folderAt);

    int Innermost() const noexcept { return folders_.back().descriptor.Get(); }
    // The folders below the top.
    std::size_t Depth() const noexcept { return folders_.size() - 1; }
    // The name of the folder at `depth` (1 to Depth()) in the folder above it.
    const std::string& Name(std::size_t depth) const noexcept { return folders_[depth].name; }
    // Whether a folder with the device and inode of `status` is on the chain.
    bool Holds(const struct stat& status) const;
    // How many folders on the chain were reached through a link.
    std::size_t ThroughLinks() const noexcept { return throughLinks_; }

private:
    struct Folder {
        OwnedDescriptor descriptor;
        std::string name;
        dev_t device;
        ino_t inode;
        bool throughLink;
    };

    // Whether the folder at `depth` is to be held while the walk is in the folder at `innermost`.
    bool Kept(std::size_t depth, std::size_t innermost) const noexcept;
    // Lets go of the folders that the innermost no longer needs held.
    void LetGo();
    // Opens the innermost folder again from the nearest folder above it that is held.
    void Reopen(const std::function<FileLocation(std::size_t depth)>& folderAt);

    std::vector<Folder> folders_;
    // The depths of the folders held open, from the top down.
    std::vector<std::size_t> held_;
    // The device and inode of each folder on the chain.
    struct IdentityHash {
        std::size_t operator()(const std::pair<dev_t, ino_t>& identity) const noexcept {
            return std::hash<ino_t>()(identity.second) * 31 + std::hash<dev_t>()(identity.first);
        }
    };
    std::unordered_set<std::pair<dev_t, ino_t>, IdentityHash> onChain_;
    std::size_t throughLinks_ = 0;
};

// The names of a folder as the walk hands them out: as the system lists them, or sorted by the
// locale's collation (as the directory loops sort them).
enum class WalkOrder { Listed, Collated };

// The text of an entry's name for a location, or nothing when the name is to be kept as bytes
// (a binary location).
using WalkNameText = std::optional<std::string> (*)(const std::string& name);

class TreeWalk {
public:
    enum class Steps {
        // An entry of Folder(), named Name().
        Entry,
        // The folder Name() of Folder() is done: its entries have all been handed out. Its own
        // descriptor is LeftFolder() until the next step.
        Left,
    };

    // Walks the tree below the open folder `top` (the walk uses a descriptor of its own), found at
    // `location`. `text` makes the names of locations; the default takes UTF-8 names as text.
    TreeWalk(int top, FileLocation location, WalkOrder order = WalkOrder::Listed,
             WalkNameText text = nullptr);

    // Moves to the next step; false once the whole tree has been handed out (the top itself is
    // never left).
    bool Next();
    Steps Step() const noexcept { return step_; }
    // The open folder that holds the current entry, or the folder just left.
    int Folder() const noexcept { return chain_.Innermost(); }
    // The current entry's name, or the name of the folder just left.
    const std::string& Name() const noexcept { return name_; }
    // After a Left step: the folder left, still open.
    int LeftFolder() const noexcept { return left_.Get(); }
    // The folders entered below the top, on the way to the current entry.
    std::size_t Depth() const noexcept { return chain_.Depth(); }

    // Enters the current entry, a folder: its entries come next, then its Left step. False (with
    // errno) when it cannot be entered: ELOOP or ENOTDIR when it is no folder (a link, also one
    // swapped in), ENOENT when it is gone, ELOOP too for a folder already on the way down;
    // another error (EACCES) for a folder that cannot be read. With `throughLink` a link to a
    // folder is entered as well, unless 40 such links are already on the way down (ELOOP).
    bool Enter(bool throughLink = false);

    // The location of the current entry (also once entered), or of the folder left, for messages
    // and values.
    FileLocation Location() const;
    // The location of Folder() (after Enter, the entry entered).
    FileLocation FolderLocation() const;
    // The same two with the top's location replaced by `top` (for a copy of the tree there).
    FileLocation LocationBelow(const FileLocation& top) const;
    FileLocation FolderLocationBelow(const FileLocation& top) const;
    // The location of the folder at `depth` on the way to Folder() (0: the top), below `top`.
    FileLocation FolderLocationBelow(const FileLocation& top, std::size_t depth) const;
    // The location of the top.
    const FileLocation& TopLocation() const noexcept { return top_; }
    // The location of the entry `name` of the folder at `folder`, named as this walk names.
    FileLocation ChildLocation(const FileLocation& folder, const std::string& name) const;

private:
    // The names still to be handed out in one folder on the way down.
    struct Level {
        std::vector<std::string> names;
        std::size_t next = 0;
        // The text of the folder's name for locations, once a location needed it.
        mutable bool textKnown = false;
        mutable std::optional<std::string> text = {};
    };

    // The location of the names of the levels below the top and then `last`, if any, below
    // `top`.
    FileLocation LocationOf(const FileLocation& top, std::size_t levels,
                            const std::string* last) const;
    std::vector<std::string> Names(int folder, const std::function<FileLocation()>& location) const;

    FileLocation top_;
    WalkOrder order_;
    WalkNameText text_;
    FolderChain chain_;
    std::vector<Level> levels_;
    Steps step_ = Steps::Entry;
    std::string name_;
    // Whether the current entry has been entered (it is then the innermost level).
    bool entered_ = false;
    OwnedDescriptor left_;
};

} // namespace UnixPlatform
