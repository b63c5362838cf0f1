// The user interfaces' working folders, made and deleted without following links.
#include "agent/ui/manager/UISessionFolders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string>
#include <system_error>

namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& path) {
    throw std::system_error(errno, std::generic_category(), what + " " + path);
}

// Empties the folder open at `fd` (taken over and closed), entry by entry, never following a
// link: entries are opened relative to their folder with O_NOFOLLOW.
void EmptyFolder(int fd, const std::string& path) {
    DIR* folder = ::fdopendir(fd);
    if (folder == nullptr) {
        ::close(fd);
        Fail("cannot list", path);
    }
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat info {};
        if (::fstatat(::dirfd(folder), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(info.st_mode)) {
            const int child = ::openat(::dirfd(folder), name.c_str(),
                                       O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0) EmptyFolder(child, path + "/" + name);
            if (::unlinkat(::dirfd(folder), name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
                ::closedir(folder);
                Fail("cannot remove", path + "/" + name);
            }
        } else if (::unlinkat(::dirfd(folder), name.c_str(), 0) != 0 && errno != ENOENT) {
            ::closedir(folder);
            Fail("cannot remove", path + "/" + name);
        }
    }
    ::closedir(folder);
}

void MakeParents(const std::string& path) {
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) Fail("cannot make", part);
    }
}

std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

void DeleteWithoutFollowingLinks(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) return;
        Fail("cannot examine", path);
    }
    if (!S_ISDIR(info.st_mode)) {
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) Fail("cannot remove", path);
        return;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) Fail("cannot open", path);
    EmptyFolder(fd, path);
    if (::rmdir(path.c_str()) != 0 && errno != ENOENT) Fail("cannot remove", path);
}

void ForceOwnedDirectory(const std::string& path, mode_t mode) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 &&
        (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 022) != 0))
        DeleteWithoutFollowingLinks(path);
    if (::mkdir(path.c_str(), mode) != 0 && errno != EEXIST) Fail("cannot make", path);
    // Made by someone else between the test and the mkdir: not ours, so not used.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        Fail("not the agent's folder:", path);
    if (::chmod(path.c_str(), mode) != 0) Fail("cannot set the mode of", path);
}

void PrepareSessionBaseDirectory(const std::string& base, bool ownedParent) {
    const std::string folder = WithoutTrailingSlash(base);
    const std::size_t slash = folder.rfind('/');
    const std::string parent =
        slash == std::string::npos || slash == 0 ? "/" : folder.substr(0, slash);
    if (ownedParent) {
        MakeParents(parent);
        ForceOwnedDirectory(parent, 0755);
    } else {
        MakeParents(folder);
    }
    DeleteWithoutFollowingLinks(folder);
    ForceOwnedDirectory(folder, 0755);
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
