// The tree walk: a vector of levels (the names still to be handed out in each folder on the way
// down) beside the chain of folder descriptors, of which only the innermost few stay open.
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
    folders_.push_back({std::move(top), status.st_dev, status.st_ino, false});
}

void FolderChain::Push(OwnedDescriptor inside, bool throughLink,
                       const std::function<FileLocation()>& location) {
    struct stat status {};
    if (::fstat(inside.Get(), &status) != 0) {
        const int error = errno;
        ThrowFileError(location(), error);
    }
    folders_.push_back({std::move(inside), status.st_dev, status.st_ino, throughLink});
    onChain_.insert({status.st_dev, status.st_ino});
    if (throughLink) ++throughLinks_;
    // The folder that falls out of the innermost few is let go, unless ".." of the folder below it
    // does not lead back to it.
    if (folders_.size() <= cOpenFolders) return;
    const std::size_t out = folders_.size() - 1 - cOpenFolders;
    if (!folders_[out + 1].throughLink) folders_[out].descriptor = OwnedDescriptor();
}

OwnedDescriptor FolderChain::Pop(const std::function<FileLocation()>& above) {
    Held inner = std::move(folders_.back());
    folders_.pop_back();
    onChain_.erase({inner.device, inner.inode});
    if (inner.throughLink) --throughLinks_;
    Held& outer = folders_.back();
    if (outer.descriptor.IsOpen()) return std::move(inner.descriptor);
    int descriptor;
    do
        descriptor =
            ::openat(inner.descriptor.Get(), "..", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    while (descriptor == -1 && errno == EINTR);
    OwnedDescriptor up(descriptor);
    struct stat status {};
    if (!up.IsOpen() || ::fstat(up.Get(), &status) != 0) {
        const int error = errno;
        ThrowFileError(above(), error);
    }
    // The folder left is no longer inside the folder it was entered from: it was moved.
    if (status.st_dev != outer.device || status.st_ino != outer.inode)
        throw FolderMovedError(above(), 0);
    outer.descriptor = std::move(up);
    return std::move(inner.descriptor);
}

bool FolderChain::Holds(const struct stat& status) const {
    return onChain_.count({status.st_dev, status.st_ino}) != 0;
}

TreeWalk::TreeWalk(int top, FileLocation location, WalkOrder order, WalkNameText text)
    : top_(std::move(location)), order_(order), text_(text ? text : &UTF8TextOfName),
      chain_(OwnedDescriptor(::fcntl(top, F_DUPFD_CLOEXEC, 0))) {
    if (Folder() == -1) ThrowFileError(top_, errno);
    levels_.push_back({Names(Folder(), [this] { return top_; }), 0, ""});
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
    name_ = std::move(level.name);
    levels_.pop_back();
    left_ = chain_.Pop([this] { return FolderLocation(); });
    step_ = Steps::Left;
    return true;
}

bool TreeWalk::Enter(bool throughLink) {
    int descriptor;
    do
        descriptor = ::openat(Folder(), name_.c_str(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC | (throughLink ? 0 : O_NOFOLLOW));
    while (descriptor == -1 && errno == EINTR);
    if (descriptor == -1) return false;
    OwnedDescriptor inside(descriptor);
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
    Level level{Names(inside.Get(), [this] { return Location(); }), 0, name_};
    chain_.Push(std::move(inside), viaLink, [this] { return Location(); });
    levels_.push_back(std::move(level));
    entered_ = true;
    return true;
}

FileLocation TreeWalk::Location() const {
    return LocationBelow(top_);
}

FileLocation TreeWalk::FolderLocation() const {
    return LocationOf(top_, levels_.size() - 1, nullptr);
}

FileLocation TreeWalk::LocationBelow(const FileLocation& top) const {
    return LocationOf(top, levels_.size() - 1, entered_ ? nullptr : &name_);
}

FileLocation TreeWalk::FolderLocationBelow(const FileLocation& top) const {
    return LocationOf(top, levels_.size() - 1, nullptr);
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
        if (!level.textKnown) {
            level.text = text_(level.name);
            level.textKnown = true;
        }
        if (!binary && !level.text) {
            if (!joined.empty()) folder = folder.Child(AsUTF8(NameBytesOf(joined)));
            joined.clear();
            binary = true;
        }
        if (!joined.empty()) joined += '/';
        joined += binary ? level.name : *level.text;
    }
    if (!joined.empty())
        folder = binary ? FileLocation::CreateBinaryLocation(folder, NameBytesOf(joined))
                        : folder.Child(AsUTF8(NameBytesOf(joined)));
    return ChildLocation(folder, last ? *last : levels_[levels].name);
}

FileLocation TreeWalk::ChildLocation(const FileLocation& folder, const std::string& name) const {
    const std::optional<std::string> text = folder.IsBinary() ? std::nullopt : text_(name);
    if (text) return folder.Child(AsUTF8(NameBytesOf(*text)));
    return FileLocation::CreateBinaryLocation(folder, NameBytesOf(name));
}

} // namespace UnixPlatform
