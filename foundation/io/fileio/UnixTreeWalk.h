// Walking a folder tree that another user may have built, of any depth, in bounded stack and
// descriptors. The walk is a loop, not a recursion: it keeps, for each folder on the way down,
// the names still to be visited there and the folder's device and inode, and holds only the
// innermost few folders open (FolderChain). To go back up to a folder it no longer holds, it
// opens ".." of the folder it leaves and checks that this is the folder it came from (device and
// inode): a folder moved elsewhere while the walk ran stops it with FolderMovedError instead of
// letting it act in another part of the file system.
//
// The walk lists each folder once, when it enters it, and hands out each name in turn; the caller
// looks at the entry relative to Folder() and decides whether to Enter() it. Entering opens the
// entry with O_NOFOLLOW, so that a folder swapped for a link meanwhile is refused (ELOOP or
// ENOTDIR) and can be taken for the link it is; only a walk that asks for it enters a link to a
// folder, and then at most 40 nested ones, since ".." does not lead back through a link (the
// folder holding such a link stays open until the walk is back). A folder that is already on the
// way down (a cycle through links or mounts) is never entered again.
//
//     TreeWalk walk(folder, location);
//     while (walk.Next())
//         if (walk.Step() == TreeWalk::Steps::Entry && IsFolder(walk) && walk.Enter()) continue;
//         else Act(walk.Folder(), walk.Name());
//
// Costs are linear in the entries listed: no path is walked again from the top, and a location
// (for messages) is made only when asked for.
#pragma once

#include "foundation/io/fileio/UnixFolderDescriptors.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace UnixPlatform {

// The open folders from the top of a walk down to the one it is in. Only the innermost
// `cOpenFolders` are held open (and those above a folder entered through a link); the others are
// opened again through ".." when the walk comes back to them, checked against the device and
// inode they had.
class FolderChain {
public:
    static constexpr std::size_t cOpenFolders = 16;

    // Starts at the open folder `top`.
    explicit FolderChain(OwnedDescriptor top);

    // Puts the open folder `inside`, an entry of the innermost folder, at the end. `throughLink`:
    // it was reached through a link, so its ".." is not the folder above, which is then held open
    // until it is the innermost again. A folder whose status cannot be read throws the mapped
    // error naming `location()`.
    void Push(OwnedDescriptor inside, bool throughLink,
              const std::function<FileLocation()>& location);
    // Takes the innermost folder off the chain and gives its descriptor; the folder above is the
    // innermost one again, open. When it had to be opened again and is no longer the folder it
    // was, throws FolderMovedError naming `above()` (made only then).
    OwnedDescriptor Pop(const std::function<FileLocation()>& above);

    int Innermost() const noexcept { return folders_.back().descriptor.Get(); }
    // The folders below the top.
    std::size_t Depth() const noexcept { return folders_.size() - 1; }
    // Whether a folder with the device and inode of `status` is on the chain.
    bool Holds(const struct stat& status) const;
    // How many folders on the chain were reached through a link.
    std::size_t ThroughLinks() const noexcept { return throughLinks_; }

private:
    struct Held {
        OwnedDescriptor descriptor;
        dev_t device;
        ino_t inode;
        bool throughLink;
    };

    std::vector<Held> folders_;
    std::set<std::pair<dev_t, ino_t>> onChain_;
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
    // The location of the top.
    const FileLocation& TopLocation() const noexcept { return top_; }
    // The location of the entry `name` of the folder at `folder`, named as this walk names.
    FileLocation ChildLocation(const FileLocation& folder, const std::string& name) const;

private:
    struct Level {
        std::vector<std::string> names;
        std::size_t next = 0;
        // The folder's name in the folder above (empty for the top).
        std::string name;
        // The name's text for locations, once a location needed it.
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
