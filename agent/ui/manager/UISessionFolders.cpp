// The user interfaces' working folders, made and deleted without following links. Everything
// below a folder's parent is done relative to the parent's descriptor, so a name swapped for a
// link meanwhile is met as the link it is. A folder someone else holds is never emptied in
// place: it is renamed aside, and a new one made beside it.
#include "agent/ui/manager/UISessionFolders.h"

#include "foundation/io/fileio/UnixFolderDescriptors.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <exception>
#include <string>
#include <system_error>
#include <utility>

namespace {

using UnixPlatform::OpenFolderAt;
using UnixPlatform::OwnedDescriptor;

// The one name beside a folder that what stood in its place is moved to.
constexpr const char* cAsideSuffix = ".aside";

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

// The parent folder the caller named, links on its way followed as the caller's path has them.
OwnedDescriptor OpenParent(const std::string& path) {
    int descriptor;
    do
        descriptor = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (descriptor == -1 && errno == EINTR);
    return OwnedDescriptor(descriptor);
}

// Takes the open folder from everybody else before it is emptied: it becomes the agent's and
// writable by it alone (the owner first, as an owner could change the mode back), so that
// nobody adds entries while it is emptied, also through a folder held open. Where the agent
// may not do that, the folder is emptied as it is.
void TakeOver(int folder) {
    if (::fchown(folder, ::geteuid(), ::getegid()) != 0) {
        // Not the agent's to take.
    }
    if (::fchmod(folder, 0700) != 0) {
        // Emptied as it is.
    }
}

void DeleteEntryAt(int parent, const std::string& name, const std::string& path);

// Empties the folder open at `folder` (taken over and closed) entry by entry, never following a
// link.
void EmptyFolder(int folder, const std::string& path) {
    TakeOver(folder);
    DIR* listing = ::fdopendir(folder);
    if (listing == nullptr) {
        ::close(folder);
        Fail("cannot list", path);
    }
    try {
        while (const dirent* entry = ::readdir(listing)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                DeleteEntryAt(::dirfd(listing), name, path + "/" + name);
        }
    } catch (...) {
        ::closedir(listing);
        throw;
    }
    ::closedir(listing);
}

// Removes the entry `name` of the open folder `parent`: a link or a file is unlinked, a folder
// emptied and removed. Nothing there is no error.
void DeleteEntryAt(int parent, const std::string& name, const std::string& path) {
    struct stat info {};
    if (::fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return;
        Fail("cannot examine", path);
    }
    if (S_ISDIR(info.st_mode)) {
        const int folder = OpenFolderAt(parent, name.c_str());
        if (folder < 0) {
            if (errno == ENOENT) return;
            Fail("cannot open", path);
        }
        EmptyFolder(folder, path);
    }
    if (::unlinkat(parent, name.c_str(), S_ISDIR(info.st_mode) ? AT_REMOVEDIR : 0) != 0 &&
        errno != ENOENT)
        Fail("cannot remove", path);
}

// Whether the entry `name` of `parent` is a folder of the agent's that nobody else may write.
bool IsOwnedFolderAt(int parent, const std::string& name) {
    struct stat info {};
    return ::fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 022) == 0;
}

// Checks the folder at `name` of `parent` through its own descriptor, as a link swapped in
// cannot pass: a real folder of the agent's user, which then gets exactly `mode`.
void CheckOwnedFolderAt(int parent, const std::string& name, const std::string& path, mode_t mode) {
    const OwnedDescriptor folder(OpenFolderAt(parent, name.c_str()));
    if (!folder.IsOpen()) Fail("cannot open", path);
    struct stat info {};
    if (::fstat(folder.Get(), &info) != 0) Fail("cannot examine", path);
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        Fail("not the agent's folder:", path, EPERM);
    if (::fchmod(folder.Get(), mode) != 0) Fail("cannot set the mode of", path);
}

// Removes an aside an earlier call left, where it can; the next call tries again.
void DeleteAsideAt(int parent, const std::string& name, const std::string& path) {
    try {
        DeleteEntryAt(parent, name + cAsideSuffix, path + cAsideSuffix);
    } catch (const std::system_error&) {
    }
}

// Moves whatever stands at `name` of `parent` to the aside name, after removing the earlier
// aside: one aside at most, whatever stood there. Nothing there needs nothing.
void SetAsideAt(int parent, const std::string& name, const std::string& path) {
    struct stat info {};
    if (::fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return;
        Fail("cannot examine", path);
    }
    const std::string aside = name + cAsideSuffix;
    DeleteEntryAt(parent, aside, path + cAsideSuffix);
    if (::renameat(parent, name.c_str(), parent, aside.c_str()) != 0)
        Fail("cannot set aside", path);
}

// A new empty folder of the agent's at `name` of `parent`, made by this call (mkdir fails where
// anything came back meanwhile) and checked; then what was set aside goes.
void MakeFreshFolderAt(int parent, const std::string& name, const std::string& path, mode_t mode) {
    SetAsideAt(parent, name, path);
    if (::mkdirat(parent, name.c_str(), mode) != 0) Fail("cannot make", path);
    CheckOwnedFolderAt(parent, name, path, mode);
    DeleteAsideAt(parent, name, path);
}

void MakeParents(const std::string& path) {
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) Fail("cannot make", part);
    }
}

// Runs `step` on the open parent of `path`, the name in it and the whole path. A parent that is
// missing is nothing to do when `missingIsNothing`, else a failure.
template <class Step>
void AtParent(const std::string& path, bool missingIsNothing, Step step) {
    const auto [parentPath, name] = ParentAndName(path);
    const OwnedDescriptor parent = OpenParent(parentPath);
    if (!parent.IsOpen()) {
        if (errno == ENOENT && missingIsNothing) return;
        Fail("cannot open", parentPath);
    }
    step(parent.Get(), name, WithoutTrailingSlash(path));
}

} // namespace

void DeleteWithoutFollowingLinks(const std::string& path) {
    AtParent(path, true, DeleteEntryAt);
}

void MakeFreshOwnedDirectory(const std::string& path, mode_t mode) {
    AtParent(path, false, [mode](int parent, const std::string& name, const std::string& whole) {
        MakeFreshFolderAt(parent, name, whole, mode);
    });
}

void ForceOwnedDirectory(const std::string& path, mode_t mode) {
    AtParent(path, false, [mode](int parent, const std::string& name, const std::string& whole) {
        if (!IsOwnedFolderAt(parent, name)) return MakeFreshFolderAt(parent, name, whole, mode);
        CheckOwnedFolderAt(parent, name, whole, mode);
        DeleteAsideAt(parent, name, whole);
    });
}

void PrepareSessionBaseDirectory(const std::string& base, bool ownedParent) {
    const std::string folder = WithoutTrailingSlash(base);
    if (ownedParent) {
        const std::string parent = ParentAndName(folder).first;
        MakeParents(parent);
        ForceOwnedDirectory(parent, 0755);
    } else {
        MakeParents(folder);
    }
    MakeFreshOwnedDirectory(folder, 0755);
}

std::string TryToPrepareSessionBaseDirectory(const std::string& base, bool ownedParent) {
    try {
        PrepareSessionBaseDirectory(base, ownedParent);
    } catch (const std::exception& error) {
        return error.what();
    }
    return {};
}

std::string PrepareSessionFolder(const std::string& base, std::uint32_t id, const std::string& name,
                                 uid_t uid, gid_t gid) {
    // A name never leads out of the base folder.
    std::string safeName = name;
    for (char& c : safeName)
        if (c == '/') c = '_';
    const std::string path =
        WithoutTrailingSlash(base) + "/." + std::to_string(id) + "_" + safeName;
    struct stat info {};
    const bool usable = ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
                        info.st_uid == uid && (info.st_mode & 077) == 0;
    if (!usable) {
        DeleteWithoutFollowingLinks(path);
        if (::mkdir(path.c_str(), 0700) != 0) Fail("cannot make", path);
        if (::lchown(path.c_str(), uid, gid) != 0) Fail("cannot give", path);
    }
    return path;
}
