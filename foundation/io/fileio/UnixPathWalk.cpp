// The walk keeps the names still to be taken in a queue: the path's components first, and the
// components of each link it follows put in front of the rest. It holds the open folder it has
// reached and the path of that folder as walked (to name a refused link). While it follows a
// link at the path's end it remembers that link, which is the entry when the link leads nowhere.
#include "foundation/io/fileio/UnixPathWalk.h"

#include "foundation/io/fileio/FileLayerErrors.h"
#include "foundation/io/fileio/ThrowFileError.h"
#include "foundation/io/fileio/UnixFileWritingPath.h"
#include "foundation/io/filelocation/PathBytes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <optional>
#include <vector>

namespace UnixPlatform {

namespace {

constexpr int maxLinks = 40;

bool Trusted(uid_t owner) noexcept {
    return owner == ::geteuid() || owner == 0;
}

// A location for the path bytes `path`, for messages: text when the bytes are UTF-8.
::FileLocation LocationOfBytes(const std::string& path) {
    const auto* bytes = reinterpret_cast<const Binary8Bit::Unit*>(path.data());
    const UStringRef<Binary8Bit> view(bytes, bytes + path.size());
    if (IsWellFormedUTF8(view)) return ::FileLocation(AsUTF8(view));
    return ::FileLocation(UnixPlatform::FileLocation(view));
}

OwnedDescriptor OpenPathAt(int folder, const char* name, int flags) {
    int descriptor;
    do
        descriptor = ::openat(folder, name, flags | O_PATH | O_CLOEXEC);
    while (descriptor == -1 && errno == EINTR);
    return OwnedDescriptor(descriptor);
}

// The text of the link open (O_PATH) at `link`, whose status is `status`.
std::string LinkText(int link, const struct stat& status, const ::FileLocation& location) {
    std::vector<char> text(static_cast<std::size_t>(status.st_size) + 2);
    for (;;) {
        const ssize_t size = ::readlinkat(link, "", text.data(), text.size());
        if (size < 0) ThrowFileError(location, errno);
        // A link that grew since it was looked at: read it again with room to spare.
        if (static_cast<std::size_t>(size) < text.size())
            return std::string(text.data(), static_cast<std::size_t>(size));
        text.resize(text.size() * 2);
    }
}

struct Component {
    std::string name;
    // Taken from the text of a link (then never a folder to make).
    bool fromLink;
};

class Walk {
public:
    Walk(std::string_view path, const ::FileLocation& location, LastLink last,
         MissingFolders missing)
        : location_(location), last_(last), missing_(missing) {
        if (path.empty()) ThrowFileError(location_, ENOENT);
        mustBeFolder_ = path.size() > 1 && path.back() == '/';
        Queue(path, false);
        Restart(path.front() == '/');
    }

    WalkedEntry Run();

private:
    // Puts the components of `text` in front of those still to be taken.
    void Queue(std::string_view text, bool fromLink);
    void Restart(bool absolute);
    void Up();
    std::string Joined(const std::string& name) const;
    WalkedEntry Entry(std::string name);
    WalkedEntry Dangling();
    // Whether the walk, following a link at the path's end, has found that it leads nowhere.
    bool LeadsNowhere(int error) const noexcept {
        return end_.has_value() && (error == ENOENT || error == ENOTDIR || error == ELOOP);
    }
    OwnedDescriptor MakeFolder(const Component& component);
    // Follows the link open at `link` (status `status`) at `component`; `last` when it is the
    // last name still to be taken.
    void Follow(const OwnedDescriptor& link, const struct stat& status, const Component& component,
                bool last);

    struct EndLink {
        OwnedDescriptor folder;
        std::string name;
    };

    const ::FileLocation& location_;
    LastLink last_;
    MissingFolders missing_;
    bool mustBeFolder_ = false;
    std::deque<Component> pending_;
    OwnedDescriptor current_;
    std::string walked_;
    int links_ = 0;
    std::optional<EndLink> end_;
};

void Walk::Queue(std::string_view text, bool fromLink) {
    std::vector<Component> components;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t slash = text.find('/', start);
        const std::size_t stop = slash == std::string_view::npos ? text.size() : slash;
        if (stop > start)
            components.push_back({std::string(text.substr(start, stop - start)), fromLink});
        start = stop + 1;
    }
    pending_.insert(pending_.begin(), components.begin(), components.end());
}

void Walk::Restart(bool absolute) {
    current_ = OpenPathAt(AT_FDCWD, absolute ? "/" : ".", O_DIRECTORY);
    if (!current_.IsOpen()) ThrowFileError(location_, errno);
    walked_.assign(absolute ? 1 : 0, '/');
}

void Walk::Up() {
    OwnedDescriptor parent = OpenPathAt(current_.Get(), "..", O_DIRECTORY);
    if (!parent.IsOpen()) ThrowFileError(location_, errno);
    current_ = std::move(parent);
    // The walked path loses its last name; above the start of a relative walk it grows "..".
    if (walked_ == "/") return;
    const std::size_t slash = walked_.rfind('/');
    const std::string lastName = walked_.substr(slash == std::string::npos ? 0 : slash + 1);
    if (walked_.empty() || lastName == "..")
        walked_ = Joined("..");
    else if (slash == std::string::npos)
        walked_.clear();
    else
        walked_.erase(slash == 0 ? 1 : slash);
}

std::string Walk::Joined(const std::string& name) const {
    if (walked_.empty()) return name;
    return walked_.back() == '/' ? walked_ + name : walked_ + "/" + name;
}

WalkedEntry Walk::Entry(std::string name) {
    return WalkedEntry(std::move(current_), std::move(name), location_, false);
}

WalkedEntry Walk::Dangling() {
    return WalkedEntry(std::move(end_->folder), std::move(end_->name), location_, true);
}

OwnedDescriptor Walk::MakeFolder(const Component& component) {
    // A folder that a link names but that is not there: the link is in the way of the folder.
    if (component.fromLink) throw FileFoundError(location_, 0);
    // Another process may make it at the same moment: that folder is looked at as any other.
    if (::mkdirat(current_.Get(), component.name.c_str(), 0777) != 0 && errno != EEXIST)
        ThrowFileError(location_, errno);
    OwnedDescriptor made = OpenPathAt(current_.Get(), component.name.c_str(), O_NOFOLLOW);
    if (!made.IsOpen()) ThrowFileError(location_, errno);
    return made;
}

void Walk::Follow(const OwnedDescriptor& link, const struct stat& status,
                  const Component& component, bool last) {
    struct stat folder {};
    if (::fstat(current_.Get(), &folder) != 0) ThrowFileError(location_, errno);
    if (!MayFollowLink(status, folder))
        throw SymbolicLinkInTheWay(LocationOfBytes(Joined(component.name)), ELOOP);
    const std::string text = LinkText(link.Get(), status, location_);
    if (last && !end_) {
        OwnedDescriptor kept(::fcntl(current_.Get(), F_DUPFD_CLOEXEC, 0));
        if (!kept.IsOpen()) ThrowFileError(location_, errno);
        end_ = EndLink{std::move(kept), component.name};
    }
    if (last && text.size() > 1 && text.back() == '/') mustBeFolder_ = true;
    Queue(text, true);
    if (!text.empty() && text.front() == '/') Restart(true);
}

WalkedEntry Walk::Run() {
    while (!pending_.empty()) {
        const Component component = pending_.front();
        pending_.pop_front();
        const bool last = pending_.empty();
        if (component.name == "." || component.name == "..") {
            if (component.name == "..") Up();
            if (last) return Entry(".");
            continue;
        }
        if (last && !mustBeFolder_ && last_ == LastLink::Kept) return Entry(component.name);
        OwnedDescriptor next = OpenPathAt(current_.Get(), component.name.c_str(), O_NOFOLLOW);
        if (!next.IsOpen()) {
            const int error = errno;
            if (LeadsNowhere(error)) return Dangling();
            if (error == ENOENT && last) return Entry(component.name);
            if (error != ENOENT || missing_ != MissingFolders::Created)
                ThrowFileError(location_, error);
            next = MakeFolder(component);
        }
        struct stat status {};
        if (::fstat(next.Get(), &status) != 0) ThrowFileError(location_, errno);
        if (S_ISLNK(status.st_mode)) {
            if (++links_ > maxLinks) {
                if (LeadsNowhere(ELOOP)) return Dangling();
                ThrowFileError(location_, ELOOP);
            }
            Follow(next, status, component, last);
            if (pending_.empty()) return Entry("."); // a link to "/"
            continue;
        }
        const bool folder = S_ISDIR(status.st_mode);
        if (!folder && (!last || mustBeFolder_)) {
            if (LeadsNowhere(ENOTDIR)) return Dangling();
            // Where folders are made, what stands in the way of one is named.
            if (missing_ == MissingFolders::Created)
                throw FileFoundError(LocationOfBytes(Joined(component.name)), 0);
            ThrowFileError(location_, ENOTDIR);
        }
        if (last) return Entry(component.name);
        current_ = std::move(next);
        walked_ = Joined(component.name);
    }
    // The path named the folder the walk starts at ("/").
    return Entry(".");
}

} // namespace

bool MayFollowLink(const struct stat& link, const struct stat& folder) noexcept {
    if (!Trusted(link.st_uid)) return false;
    if (link.st_nlink <= 1) return true;
    // Another name of a trusted link may be another user's hard link to it, put where that user
    // chose: such a link is followed only where nobody else could have put it.
    return Trusted(folder.st_uid) && (folder.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

WalkedEntry::WalkedEntry(OwnedDescriptor folder, std::string name, ::FileLocation location,
                         bool dangling) noexcept
    : folder_(std::move(folder)), name_(std::move(name)), location_(std::move(location)),
      dangling_(dangling) {}

bool WalkedEntry::LookUp(struct stat& status) const {
    if (::fstatat(folder_.Get(), name_.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) return true;
    if (errno == ENOENT) return false;
    ThrowFileError(location_, errno);
    return false;
}

bool WalkedEntry::Exists() const {
    struct stat status {};
    return LookUp(status);
}

bool WalkedEntry::LookUpThrough(struct stat& status) const {
    if (::fstatat(folder_.Get(), name_.c_str(), &status, 0) == 0) return true;
    if (errno == ENOENT || errno == ELOOP || errno == ENOTDIR) return false;
    ThrowFileError(location_, errno);
    return false;
}

WalkedEntry EntryIn(int folder, std::string name, ::FileLocation location) {
    OwnedDescriptor copy(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    if (!copy.IsOpen()) ThrowFileError(location, errno);
    return WalkedEntry(std::move(copy), std::move(name), std::move(location), false);
}

WalkedEntry WalkTo(const ::FileLocation& location, LastLink last, MissingFolders missing) {
    location.RequireNonEmpty();
    const auto path = location.LibPath();
    return WalkPath(std::string_view(path.begin(), path.SizeInUnits()), location, last, missing);
}

std::optional<WalkedEntry> WalkToIfThere(const ::FileLocation& location, LastLink last) {
    try {
        return WalkTo(location, last);
    } catch (const SymbolicLinkInTheWay&) {
        throw;
    } catch (const FileIOError&) {
        return std::nullopt;
    }
}

namespace {

std::function<void(std::string_view)>& PathWalkHook() {
    static std::function<void(std::string_view)> hook;
    return hook;
}

} // namespace

void SetPathWalkHookForTesting(std::function<void(std::string_view path)> hook) {
    PathWalkHook() = std::move(hook);
}

WalkedEntry WalkPath(std::string_view path, const ::FileLocation& location, LastLink last,
                     MissingFolders missing) {
    if (PathWalkHook()) PathWalkHook()(path);
    return Walk(path, location, last, missing).Run();
}

OwnedDescriptor OpenWalkedFolder(const ::FileLocation& folder) {
    const WalkedEntry entry = WalkTo(folder, LastLink::Followed);
    if (entry.Dangling()) ThrowFileError(folder, ENOENT);
    OwnedDescriptor opened(OpenFolderAt(entry.Folder(), entry.Name()));
    if (opened.IsOpen()) return opened;
    const int error = errno;
    struct stat status {};
    if (error == ELOOP || (error == ENOTDIR && entry.LookUp(status) && S_ISLNK(status.st_mode)))
        throw SymbolicLinkInTheWay(folder, ELOOP);
    ThrowFileError(folder, error);
    return opened;
}

OwnedDescriptor OpenUnnamedFileIn(const ::FileLocation& folder, mode_t mode) {
    const OwnedDescriptor held = OpenWalkedFolder(folder);
    OwnedDescriptor made(::openat(held.Get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode));
    if (!made.IsOpen()) ThrowFileError(folder, errno);
    return made;
}

OwnedDescriptor OpenWalkedEntry(const ::FileLocation& location, LastLink last, int flags,
                                mode_t mode) {
    const WalkedEntry entry = WalkTo(location, last);
    const int descriptor = OpenRegularFileAt(entry.Folder(), entry.Name(), flags, mode);
    const int error = errno;
    if (descriptor == -1 && error == ELOOP) throw SymbolicLinkInTheWay(location, ELOOP);
    if (descriptor == -1 && error == EMLINK) throw FileWithOtherNames(location, EMLINK);
    if (descriptor == -1 && error == EINVAL) throw FileIOError(location, EINVAL);
    if (descriptor == -1) ThrowFileError(location, error);
    return OwnedDescriptor(descriptor);
}

OwnedDescriptor OpenWalkedRegularFile(const ::FileLocation& location, LastLink last,
                                      struct stat& status) {
    const WalkedEntry entry = WalkTo(location, last);
    OwnedDescriptor opened(OpenRegularToReadAt(entry.Folder(), entry.Name(), false, status));
    if (opened.IsOpen()) return opened;
    const int error = errno;
    if (error == ELOOP) throw SymbolicLinkInTheWay(location, ELOOP);
    if (error == EINVAL) throw FileIOError(location, EINVAL);
    ThrowFileError(location, error);
    return opened;
}

} // namespace UnixPlatform
