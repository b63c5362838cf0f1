// Folder trees deeper than any path may be long, for tests of the walks that must survive them: a
// chain of folders of one name, each inside the one before, made and removed from descriptors
// (mkdirat, openat, renameat, unlinkat) so that no path longer than one name is ever given to the
// system.
// The chain can be made as another user (a forked child that takes the user's ids first).
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace Testing {

namespace DeepFoldersDetail {

inline int OpenFolder(int folder, const char* name) {
    return ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Makes the chain below the open folder `folder` (closed here), with the empty file `file` in
// each of its folders unless it is empty; true when all of it was made.
inline bool MakeChainAt(int folder, std::size_t depth, const std::string& name,
                        const std::string& file) {
    for (std::size_t level = 0; level < depth; ++level) {
        if (::mkdirat(folder, name.c_str(), 0755) != 0) break;
        const int inside = OpenFolder(folder, name.c_str());
        ::close(folder);
        folder = inside;
        if (folder == -1) return false;
        if (!file.empty()) {
            const int made =
                ::openat(folder, file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (made == -1) break;
            ::close(made);
        }
        if (level + 1 == depth) {
            ::close(folder);
            return true;
        }
    }
    if (folder != -1) ::close(folder);
    return depth == 0;
}

// Removes what is not a folder in the open folder `folder`.
inline void RemoveFilesIn(int folder) {
    DIR* listing = ::fdopendir(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    if (listing == nullptr) return;
    while (const dirent* entry = ::readdir(listing))
        if (entry->d_type != DT_DIR) ::unlinkat(folder, entry->d_name, 0);
    ::closedir(listing);
}

} // namespace DeepFoldersDetail

// Makes `depth` folders named `name`, each inside the one before, below the folder `top`, each
// holding the empty file `file` unless that is empty. With `uid` other than -1 the folders are
// made by that user (and group `uid`). True when all were made.
inline bool MakeFolderChain(const std::string& top, std::size_t depth,
                            const std::string& name = "d", uid_t uid = static_cast<uid_t>(-1),
                            const std::string& file = "") {
    if (uid == static_cast<uid_t>(-1))
        return DeepFoldersDetail::MakeChainAt(DeepFoldersDetail::OpenFolder(AT_FDCWD, top.c_str()),
                                              depth, name, file);
    const pid_t child = ::fork();
    if (child == 0) {
        const int folder = DeepFoldersDetail::OpenFolder(AT_FDCWD, top.c_str());
        const bool made = ::setgroups(0, nullptr) == 0 && ::setresgid(uid, uid, uid) == 0 &&
                          ::setresuid(uid, uid, uid) == 0 &&
                          DeepFoldersDetail::MakeChainAt(folder, depth, name, file);
        ::_exit(made ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// How many folders named `name` the chain below `top` holds.
inline std::size_t FolderChainDepth(const std::string& top, const std::string& name = "d") {
    int folder = DeepFoldersDetail::OpenFolder(AT_FDCWD, top.c_str());
    std::size_t depth = 0;
    while (folder != -1) {
        const int inside = DeepFoldersDetail::OpenFolder(folder, name.c_str());
        ::close(folder);
        folder = inside;
        if (folder != -1) ++depth;
    }
    return depth;
}

// Removes the chain of folders named `name` below `top`, with the files (not folders) beside the
// chain in each; what cannot be removed stays. It never goes up through "..", which on a bind
// mount costs a walk up to the mount's root: the chain is cut into pieces of a few dozen folders,
// what lies below each piece moved up into `top` to be the next piece, and each piece removed
// from its bottom up with its folders held open.
inline void RemoveFolderChain(const std::string& top, const std::string& name = "d") {
    constexpr std::size_t piece = 64;
    const int folder = DeepFoldersDetail::OpenFolder(AT_FDCWD, top.c_str());
    if (folder == -1) return;
    std::string head = name;
    for (int pieces = 0; !head.empty(); ++pieces) {
        std::vector<int> held;
        for (int at = DeepFoldersDetail::OpenFolder(folder, head.c_str()); at != -1;
             at = DeepFoldersDetail::OpenFolder(held.back(), name.c_str())) {
            held.push_back(at);
            if (held.size() == piece) break;
        }
        const std::string rest = ".rest" + std::to_string(pieces) + "." + name;
        const bool more =
            !held.empty() && ::renameat(held.back(), name.c_str(), folder, rest.c_str()) == 0;
        for (std::size_t at = held.size(); at-- > 0;) {
            DeepFoldersDetail::RemoveFilesIn(held[at]);
            ::close(held[at]);
            ::unlinkat(at == 0 ? folder : held[at - 1], at == 0 ? head.c_str() : name.c_str(),
                       AT_REMOVEDIR);
        }
        head = more ? rest : "";
    }
    ::close(folder);
}

// A short chain of folders of the given names below a folder, with one empty file in the last,
// made and removed from descriptors, so that the whole path may be longer than the system takes
// (a few names of 250 bytes pass PATH_MAX). Empty names() when it could not be made.
class NamedFolderChain {
public:
    NamedFolderChain(const std::string& top, std::vector<std::string> names,
                     const std::string& file)
        : names_(std::move(names)), file_(file) {
        held_.push_back(DeepFoldersDetail::OpenFolder(AT_FDCWD, top.c_str()));
        for (const std::string& name : names_) {
            if (held_.back() == -1 || ::mkdirat(held_.back(), name.c_str(), 0755) != 0) break;
            held_.push_back(DeepFoldersDetail::OpenFolder(held_.back(), name.c_str()));
        }
        if (held_.size() != names_.size() + 1 || held_.back() == -1) return;
        const int made =
            ::openat(held_.back(), file_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (made == -1) return;
        ::close(made);
        whole_ = true;
    }
    ~NamedFolderChain() {
        if (whole_) ::unlinkat(held_.back(), file_.c_str(), 0);
        for (std::size_t at = held_.size(); at-- > 0;) {
            if (held_[at] != -1) ::close(held_[at]);
            if (at > 0 && held_[at - 1] != -1)
                ::unlinkat(held_[at - 1], names_[at - 1].c_str(), AT_REMOVEDIR);
        }
    }
    NamedFolderChain(const NamedFolderChain&) = delete;
    NamedFolderChain& operator=(const NamedFolderChain&) = delete;

    // Whether every folder and the file were made.
    bool Whole() const { return whole_; }

private:
    std::vector<std::string> names_;
    std::string file_;
    std::vector<int> held_;
    bool whole_ = false;
};

// A folder for a deep tree, on /dev/shm where that is a memory file system (removing a deep tree
// from a disk's file system takes minutes), else in the temporary folder; removed with what is
// in it (a chain of "d" folders first, which a plain recursive removal could not take).
class DeepTreeFolder {
public:
    DeepTreeFolder() {
        for (const char* base : {"/dev/shm", "/tmp"}) {
            std::string pattern = std::string(base) + "/zeldeep.XXXXXX";
            if (::mkdtemp(pattern.data())) {
                path_ = pattern;
                return;
            }
        }
    }
    ~DeepTreeFolder() {
        if (path_.empty()) return;
        RemoveFolderChain(path_);
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    DeepTreeFolder(const DeepTreeFolder&) = delete;
    DeepTreeFolder& operator=(const DeepTreeFolder&) = delete;

    // Empty when no folder could be made.
    const std::string& Path() const { return path_; }
    std::string Child(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// The descriptors this process has open now.
inline std::size_t OpenDescriptorCount() {
    std::size_t count = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator entry("/proc/self/fd", error), end;
         !error && entry != end; entry.increment(error))
        ++count;
    return count;
}

// While it lives, this process may open only `more` descriptors beyond those it has open now, so
// that a walk that holds one per level fails long before the end of a deep tree.
class DescriptorLimit {
public:
    explicit DescriptorLimit(std::size_t more) {
        ::getrlimit(RLIMIT_NOFILE, &limit_);
        const struct rlimit tight = {OpenDescriptorCount() + more, limit_.rlim_max};
        ::setrlimit(RLIMIT_NOFILE, &tight);
    }
    ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &limit_); }
    DescriptorLimit(const DescriptorLimit&) = delete;
    DescriptorLimit& operator=(const DescriptorLimit&) = delete;

private:
    struct rlimit limit_ {};
};

} // namespace Testing
