// The user interfaces' working folders, made and removed relative to the descriptor of the
// folder that holds them. Whatever stands where a folder is to be made is first moved into an
// aside: a folder of the agent's made exclusively beside it, which only the agent may enter, and
// which the file layer's tree deletion then removes (bounded in stack and descriptors however
// deep the tree). Asides that earlier calls could not remove are removed by the next call for the
// same folder.
#include "agent/ui/manager/UISessionFolders.h"

#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/fileio/UnixFolderDescriptors.h"
#include "foundation/io/fileio/UnixPathWalk.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace {

using UnixPlatform::OpenFolderAt;
using UnixPlatform::OwnedDescriptor;

// What an aside's name holds between the folder's name and its random part.
constexpr const char* cAsideMark = ".aside.";
// How many names an aside is tried under before the call gives up (each is made exclusively).
constexpr int cAsideNameTries = 16;
// At most this many earlier asides are removed in one call; the rest wait for the next.
constexpr std::size_t cAsidesPerCall = 16;
// How often a folder is made again when something took its name between the aside and the make.
constexpr int cMakeTries = 3;

[[noreturn]] void Fail(const std::string& what, const std::string& path, int error = errno) {
    throw std::system_error(error, std::generic_category(), what + " " + path);
}

std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The folder that holds `path` and the name in it.
std::pair<std::string, std::string> ParentAndName(const std::string& path) {
    const std::string whole = WithoutTrailingSlash(path);
    const std::size_t slash = whole.rfind('/');
    if (slash == std::string::npos) return {".", whole};
    return {slash == 0 ? "/" : whole.substr(0, slash), whole.substr(slash + 1)};
}

std::string Join(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

FileLocation LocationOf(const std::string& path) {
    return FileLocation(StdToUTF8Ref(path));
}

// An open folder and the path it was reached by, for the *at calls and the messages.
struct Folder {
    int descriptor;
    const std::string& path;
};

// Whether the open folder `descriptor` is one of the agent's user's that nobody else may write.
bool IsAgentsFolder(int descriptor) {
    struct stat info {};
    return ::fstat(descriptor, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
           (info.st_mode & 022) == 0;
}

// A listing of the open folder `folder` (which may be opened for the *at calls only) on a
// descriptor of its own; null when it cannot be read.
DIR* OpenListing(int folder) {
    const int listed = UnixPlatform::OpenFolderAt(folder, ".");
    if (listed == -1) return nullptr;
    DIR* const listing = ::fdopendir(listed);
    if (listing == nullptr) ::close(listed);
    return listing;
}

// Whether the entry `name` of `parent` is an aside this code made: a folder of the agent's
// user's that nobody else may enter.
bool IsAsideAt(int parent, const char* name) {
    struct stat info {};
    return ::fstatat(parent, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & 07777) == 0700;
}

// The names of up to cAsidesPerCall asides of `name` in `parent`, read one entry at a time so
// that a parent of many entries costs no memory.
std::vector<std::string> AsideNames(Folder parent, const std::string& name) {
    std::vector<std::string> names;
    DIR* const listing = OpenListing(parent.descriptor);
    if (listing == nullptr) return names;
    const std::string prefix = name + cAsideMark;
    while (names.size() < cAsidesPerCall) {
        const dirent* entry = ::readdir(listing);
        if (entry == nullptr) break;
        if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0 &&
            IsAsideAt(parent.descriptor, entry->d_name))
            names.emplace_back(entry->d_name);
    }
    ::closedir(listing);
    return names;
}

// Takes the folder that was set aside into the aside `aside` from its owner before it is
// removed: it becomes the agent's and writable by it alone (the owner first, as an owner could
// change the mode back), so that its owner no longer adds to it from inside. A folder deeper in
// it that its owner works in may still keep the aside for a while.
void TakeOverAsideContent(int aside) {
    DIR* const listing = OpenListing(aside);
    if (listing == nullptr) return;
    while (const dirent* entry = ::readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        const OwnedDescriptor content(OpenFolderAt(aside, entry->d_name));
        if (!content.IsOpen()) continue;
        if (::fchown(content.Get(), ::geteuid(), ::getegid()) != 0) {
            // Not the agent's to take: removed as it is.
        }
        if (::fchmod(content.Get(), 0700) != 0) {
            // Removed as it is.
        }
    }
    ::closedir(listing);
}

// Removes the asides of `name` in `parent` where it can; what stays is tried again next time.
void RemoveAsides(Folder parent, const std::string& name) {
    for (const std::string& aside : AsideNames(parent, name)) {
        try {
            const OwnedDescriptor opened(OpenFolderAt(parent.descriptor, aside.c_str()));
            if (opened.IsOpen()) TakeOverAsideContent(opened.Get());
            UnixPlatform::RemoveTreeAt(parent.descriptor, aside,
                                       UnixPlatform::EntryLocation(LocationOf(parent.path), aside));
        } catch (const std::exception&) {
            // Left for a later call.
        }
    }
}

// A name for a new aside of `name`.
std::string AsideName(const std::string& name) {
    unsigned char random[8] = {};
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        // The name is made exclusively: a weak one costs at most a try more.
        const long now = static_cast<long>(::time(nullptr)) ^ ::getpid();
        std::memcpy(random, &now, sizeof now < sizeof random ? sizeof now : sizeof random);
    }
    std::string text = name + cAsideMark;
    char digits[3];
    for (const unsigned char byte : random) {
        std::snprintf(digits, sizeof digits, "%02x", byte);
        text += digits;
    }
    return text;
}

// A new aside of `name` in `parent`, made by this call and checked through its descriptor.
std::pair<std::string, OwnedDescriptor> MakeAside(Folder parent, const std::string& name) {
    for (int attempt = 0; attempt < cAsideNameTries; ++attempt) {
        std::string aside = AsideName(name);
        if (::mkdirat(parent.descriptor, aside.c_str(), 0700) != 0) {
            if (errno == EEXIST) continue;
            Fail("cannot make an aside for", Join(parent.path, name));
        }
        OwnedDescriptor opened(OpenFolderAt(parent.descriptor, aside.c_str()));
        if (opened.IsOpen() && IsAgentsFolder(opened.Get())) return {aside, std::move(opened)};
        // Swapped meanwhile: whatever stands there now is someone else's, not an aside.
    }
    Fail("cannot make an aside for", Join(parent.path, name), EEXIST);
}

// Moves whatever stands at `name` of `parent` into a new aside. Nothing there needs nothing.
void SetAside(Folder parent, const std::string& name) {
    struct stat info {};
    if (::fstatat(parent.descriptor, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return;
        Fail("cannot examine", Join(parent.path, name));
    }
    const auto [aside, opened] = MakeAside(parent, name);
    if (::renameat(parent.descriptor, name.c_str(), opened.Get(), name.c_str()) != 0) {
        const int error = errno;
        ::unlinkat(parent.descriptor, aside.c_str(), AT_REMOVEDIR);
        if (error == ENOENT) return;
        Fail("cannot set aside", Join(parent.path, name), error);
    }
}

// Opens the folder `name` of `parent` that this call just made, checks that it is the agent's
// (a folder swapped in meanwhile cannot pass), gives it to `uid`/`gid` and sets `mode`, all on
// its descriptor.
OwnedDescriptor OpenMadeFolder(Folder parent, const std::string& name, mode_t mode, uid_t uid,
                               gid_t gid) {
    const std::string path = Join(parent.path, name);
    OwnedDescriptor folder(OpenFolderAt(parent.descriptor, name.c_str()));
    if (!folder.IsOpen()) Fail("cannot open", path);
    if (!IsAgentsFolder(folder.Get())) Fail("not the agent's folder:", path, EPERM);
    if ((uid != ::geteuid() || gid != ::getegid()) && ::fchown(folder.Get(), uid, gid) != 0)
        Fail("cannot give", path);
    if (::fchmod(folder.Get(), mode) != 0) Fail("cannot set the mode of", path);
    return folder;
}

// A new empty folder at `name` of `parent`, made by this call for `uid`/`gid` with `mode`:
// what stands there is set aside first, and the asides of the name are removed afterwards.
OwnedDescriptor MakeFreshFolder(Folder parent, const std::string& name, mode_t mode, uid_t uid,
                                gid_t gid) {
    for (int attempt = 1;; ++attempt) {
        SetAside(parent, name);
        if (::mkdirat(parent.descriptor, name.c_str(), 0700) == 0) break;
        // Something took the name again since it was set aside.
        if (errno != EEXIST || attempt == cMakeTries) Fail("cannot make", Join(parent.path, name));
    }
    OwnedDescriptor folder = OpenMadeFolder(parent, name, mode, uid, gid);
    RemoveAsides(parent, name);
    return folder;
}

// The folder `name` of `parent` as a folder of the agent's that only it may write, with exactly
// `mode`: one that already is so is kept (the asides beside it removed), anything else replaced.
OwnedDescriptor ForceAgentsFolder(Folder parent, const std::string& name, mode_t mode) {
    OwnedDescriptor folder(OpenFolderAt(parent.descriptor, name.c_str()));
    if (!folder.IsOpen() || !IsAgentsFolder(folder.Get()))
        return MakeFreshFolder(parent, name, mode, ::geteuid(), ::getegid());
    if (::fchmod(folder.Get(), mode) != 0) Fail("cannot set the mode of", Join(parent.path, name));
    RemoveAsides(parent, name);
    return folder;
}

// The walk to the folder that holds `path`, missing folders on the way made: its descriptor
// (for the *at calls only) and the name of `path` in it.
UnixPlatform::WalkedEntry WalkToParentOf(const std::string& path) {
    return UnixPlatform::WalkPath(path, LocationOf(path), UnixPlatform::LastLink::Kept,
                                  UnixPlatform::MissingFolders::Created);
}

} // namespace

SessionBaseFolder::SessionBaseFolder(OwnedDescriptor folder, std::string path)
    : folder_(std::make_shared<const OwnedDescriptor>(std::move(folder))), path_(std::move(path)) {}

SessionBaseFolder SessionBaseFolder::Prepare(const std::string& base, bool ownedParent) {
    const std::string folder = WithoutTrailingSlash(base);
    const auto [parentPath, name] = ParentAndName(folder);
    if (!ownedParent) {
        const UnixPlatform::WalkedEntry entry = WalkToParentOf(folder);
        return SessionBaseFolder(MakeFreshFolder(Folder{entry.Folder(), parentPath},
                                                 entry.NameBytes(), 0755, ::geteuid(), ::getegid()),
                                 folder);
    }
    const UnixPlatform::WalkedEntry entry = WalkToParentOf(parentPath);
    const std::string grandparent = ParentAndName(parentPath).first;
    const OwnedDescriptor parent =
        ForceAgentsFolder(Folder{entry.Folder(), grandparent}, entry.NameBytes(), 0755);
    return SessionBaseFolder(
        MakeFreshFolder(Folder{parent.Get(), parentPath}, name, 0755, ::geteuid(), ::getegid()),
        folder);
}

std::string SessionBaseFolder::PrepareSessionFolder(std::uint32_t id, const std::string& name,
                                                    uid_t uid, gid_t gid) const {
    if (!IsOpen()) Fail("no folder for", path_, ENOENT);
    // A name never leads out of the base folder.
    std::string safeName = name;
    for (char& c : safeName)
        if (c == '/') c = '_';
    const std::string entry = "." + std::to_string(id) + "_" + safeName;
    const int base = folder_->Get();
    struct stat info {};
    const bool usable = ::fstatat(base, entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                        S_ISDIR(info.st_mode) && info.st_uid == uid && (info.st_mode & 077) == 0;
    if (!usable) MakeFreshFolder(Folder{base, path_}, entry, 0700, uid, gid);
    return Join(path_, entry);
}

std::string TryToPrepareSessionBaseDirectory(const std::string& base, bool ownedParent,
                                             SessionBaseFolder& made) {
    try {
        made = SessionBaseFolder::Prepare(base, ownedParent);
    } catch (const std::exception& error) {
        return error.what();
    }
    return {};
}
