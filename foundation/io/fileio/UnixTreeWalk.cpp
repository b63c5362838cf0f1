// The tree walk: a vector of levels (the names still to be handed out in each folder on the way
// down) beside the chain of folders, of which only the checkpoints and the innermost few stay
// open, the others opened again by name from the nearest one held.
#include "foundation/io/fileio/UnixTreeWalk.h"

#include "foundation/io/fileio/FileLayerErrors.h"
#include "foundation/io/fileio/ThrowFileError.h"
#include "foundation/io/filelocation/PathBytes.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace UnixPlatform {

namespace {

constexpr std::size_t maxLinksOnTheWay = 40;

UStringRef<Binary8Bit> NameBytesOf(const std::string& text) {
    const auto* bytes = reinterpret_cast<const Binary8Bit::Unit*>(text.data());
    return UStringRef<Binary8Bit>(bytes, bytes + text.size());
}

std::optional<std::string> UTF8TextOfName(const std::string& name) {
    if (IsWellFormedUTF8(NameBytesOf(name))) return name;
    return std::nullopt;
}

} // namespace

FolderChain::FolderChain(OwnedDescriptor top) {
    struct stat status {};
    if (::fstat(top.Get(), &status) != 0) status = {};
    onChain_.insert({status.st_dev, status.st_ino});
    folders_.push_back({std::move(top), std::string(), status.st_dev, status.st_ino, false});
    held_.push_back(0);
}

bool FolderChain::Kept(std::size_t depth, std::size_t innermost) const noexcept {
    if (depth == 0 || depth == innermost) return true;
    // A folder reached through a link is never opened again by its name, which would follow the
    // link or fail; the folder above it is held with it.
    if (folders_[depth].throughLink || folders_[depth + 1].throughLink) return true;
    // A checkpoint of `spacing`: held from the last multiple of the next spacing on.
    for (std::size_t spacing = 1; depth % spacing == 0; spacing *= cCheckpointSpacing) {
        const std::size_t span = spacing * cCheckpointSpacing;
        if (depth >= innermost / span * span) return true;
    }
    return false;
}

void FolderChain::LetGo() {
    const std::size_t innermost = Depth();
    auto kept = held_.begin();
    for (const std::size_t depth : held_) {
        if (Kept(depth, innermost))
            *kept++ = depth;
        else
            folders_[depth].descriptor = OwnedDescriptor();
    }
    held_.erase(kept, held_.end());
}

void FolderChain::Push(OwnedDescriptor inside, std::string name, bool throughLink,
                       const std::function<FileLocation()>& location) {
    struct stat status {};
    if (::fstat(inside.Get(), &status) != 0) {
        const int error = errno;
        ThrowFileError(location(), error);
    }
    folders_.push_back(
        {std::move(inside), std::move(name), status.st_dev, status.st_ino, throughLink});
    held_.push_back(Depth());
    onChain_.insert({status.st_dev, status.st_ino});
    if (throughLink) ++throughLinks_;
    // Checkpoints change only where a new span of the innermost ones begins.
    if (Depth() % cCheckpointSpacing == 0) LetGo();
}

void FolderChain::Reopen(const std::function<FileLocation(std::size_t depth)>& folderAt) {
    const std::size_t innermost = Depth();
    // The folders on the way that are not to be held are let go as soon as the next is open.
    OwnedDescriptor passing;
    int from = folders_[held_.back()].descriptor.Get();
    for (std::size_t depth = held_.back() + 1; depth <= innermost; ++depth) {
        Folder& folder = folders_[depth];
        OwnedDescriptor opened(OpenFolderAt(from, folder.name.c_str()));
        struct stat status {};
        if (!opened.IsOpen() || ::fstat(opened.Get(), &status) != 0) {
            const int error = errno;
            // Gone from the folder above, or swapped for a link or a file: moved.
            if (error == ENOENT || error == ELOOP || error == ENOTDIR)
                throw FolderMovedError(folderAt(depth - 1), 0);
            ThrowFileError(folderAt(depth), error);
        }
        // Another folder stands at its name: the walk's folder is no longer inside that one.
        if (status.st_dev != folder.device || status.st_ino != folder.inode)
            throw FolderMovedError(folderAt(depth - 1), 0);
        from = opened.Get();
        if (Kept(depth, innermost)) {
            folder.descriptor = std::move(opened);
            held_.push_back(depth);
        } else {
            passing = std::move(opened);
        }
    }
}

OwnedDescriptor FolderChain::Pop(const std::function<FileLocation(std::size_t depth)>& folderAt) {
    Folder inner = std::move(folders_.back());
    folders_.pop_back();
    held_.pop_back();
    onChain_.erase({inner.device, inner.inode});
    if (inner.throughLink) --throughLinks_;
    if (!folders_.back().descriptor.IsOpen()) Reopen(folderAt);
    return std::move(inner.descriptor);
}

bool FolderChain::Holds(const struct stat& status) const {
    return onChain_.count({status.st_dev, status.st_ino}) != 0;
}

TreeWalk::TreeWalk(int top, FileLocation location, WalkOrder order, WalkNameText text)
    : top_(std::move(location)), order_(order), text_(text ? text : &UTF8TextOfName),
      chain_(OwnedDescriptor(::fcntl(top, F_DUPFD_CLOEXEC, 0))) {
    if (Folder() == -1) ThrowFileError(top_, errno);
    levels_.push_back({Names(Folder(), [this] { return top_; }), 0});
}

std::vector<std::string> TreeWalk::Names(int folder,
                                         const std::function<FileLocation()>& location) const {
    std::vector<std::string> names = FolderEntryNames(folder, location);
    if (order_ == WalkOrder::Collated)
        std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
            return std::strcoll(a.c_str(), b.c_str()) < 0;
        });
    return names;
}

bool TreeWalk::Next() {
    left_ = OwnedDescriptor();
    entered_ = false;
    Level& level = levels_.back();
    if (level.next < level.names.size()) {
        name_ = std::move(level.names[level.next++]);
        step_ = Steps::Entry;
        return true;
    }
    if (levels_.size() == 1) {
        level.names.clear();
        level.next = 0;
        return false;
    }
    name_ = chain_.Name(chain_.Depth());
    levels_.pop_back();
    left_ = chain_.Pop([this](std::size_t depth) { return FolderLocationBelow(top_, depth); });
    step_ = Steps::Left;
    return true;
}

bool TreeWalk::Enter(bool throughLink) {
    OwnedDescriptor inside(OpenFolderAt(Folder(), name_.c_str(), throughLink));
    if (!inside.IsOpen()) return false;
    struct stat status {};
    if (::fstat(inside.Get(), &status) != 0) {
        const int error = errno;
        ThrowFileError(Location(), error);
    }
    struct stat own {};
    const bool viaLink = throughLink &&
                         ::fstatat(Folder(), name_.c_str(), &own, AT_SYMLINK_NOFOLLOW) == 0 &&
                         S_ISLNK(own.st_mode);
    if (chain_.Holds(status) || (viaLink && chain_.ThroughLinks() >= maxLinksOnTheWay)) {
        errno = ELOOP;
        return false;
    }
    Level level{Names(inside.Get(), [this] { return Location(); }), 0};
    chain_.Push(std::move(inside), name_, viaLink, [this] { return Location(); });
    levels_.push_back(std::move(level));
    entered_ = true;
    return true;
}

FileLocation TreeWalk::Location() const {
    return LocationBelow(top_);
}

FileLocation TreeWalk::FolderLocation() const {
    return FolderLocationBelow(top_);
}

FileLocation TreeWalk::LocationBelow(const FileLocation& top) const {
    return LocationOf(top, levels_.size() - 1, entered_ ? nullptr : &name_);
}

FileLocation TreeWalk::FolderLocationBelow(const FileLocation& top) const {
    return FolderLocationBelow(top, levels_.size() - 1);
}

FileLocation TreeWalk::FolderLocationBelow(const FileLocation& top, std::size_t depth) const {
    return LocationOf(top, depth, nullptr);
}

FileLocation TreeWalk::LocationOf(const FileLocation& top, std::size_t levels,
                                  const std::string* last) const {
    if (levels == 0 && !last) return top;
    // The folders on the way are joined into one step, so that the cost is one copy of the path;
    // the last name is a child of its own, so that the location's name and parent are the entry's.
    FileLocation folder = top;
    bool binary = top.IsBinary();
    std::string joined;
    const std::size_t joinedLevels = last ? levels : levels - 1;
    for (std::size_t at = 1; at <= joinedLevels; ++at) {
        const Level& level = levels_[at];
        const std::string& name = chain_.Name(at);
        if (!level.textKnown) {
            level.text = text_(name);
            level.textKnown = true;
        }
        if (!binary && !level.text) {
            if (!joined.empty()) folder = folder.Child(AsUTF8(NameBytesOf(joined)));
            joined.clear();
            binary = true;
        }
        if (!joined.empty()) joined += '/';
        joined += binary ? name : *level.text;
    }
    if (!joined.empty())
        folder = binary ? FileLocation::CreateBinaryLocation(folder, NameBytesOf(joined))
                        : folder.Child(AsUTF8(NameBytesOf(joined)));
    return ChildLocation(folder, last ? *last : chain_.Name(levels));
}

FileLocation TreeWalk::ChildLocation(const FileLocation& folder, const std::string& name) const {
    const std::optional<std::string> text = folder.IsBinary() ? std::nullopt : text_(name);
    if (text) return folder.Child(AsUTF8(NameBytesOf(*text)));
    return FileLocation::CreateBinaryLocation(folder, NameBytesOf(name));
}

} // namespace UnixPlatform
