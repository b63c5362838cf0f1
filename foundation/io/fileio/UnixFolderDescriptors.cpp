// Opening and listing folders by descriptor, and files looked at before they are opened.
#include "foundation/io/fileio/UnixFolderDescriptors.h"

#include "foundation/io/fileio/ThrowFileError.h"
#include "foundation/io/filelocation/PathBytes.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <utility>

namespace UnixPlatform {

OwnedDescriptor::~OwnedDescriptor() {
    if (descriptor_ != -1) ::close(descriptor_);
}

OwnedDescriptor& OwnedDescriptor::operator=(OwnedDescriptor&& other) noexcept {
    // Without this check, assigning an object to itself would close the descriptor and then forget
    // it.
    if (this == &other) return *this;
    if (descriptor_ != -1) ::close(descriptor_);
    descriptor_ = other.descriptor_;
    // Only one object may hold the number: a second close could hit an unrelated file that has
    // been given the same number since.
    other.descriptor_ = -1;
    return *this;
}

namespace {

std::function<void(const char*)>& FolderOpenHook() {
    static std::function<void(const char*)> hook;
    return hook;
}

} // namespace

void SetFolderOpenHookForTesting(std::function<void(const char* name)> hook) {
    FolderOpenHook() = std::move(hook);
}

int OpenFolderAt(int folder, const char* name, bool followLink) {
    // Called once per call, ahead of the retry loop, so an interrupted open is not counted twice;
    // a name whose open then fails is seen too.
    if (FolderOpenHook()) FolderOpenHook()(name);
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW);
    int descriptor;
    do
        descriptor = ::openat(folder, name, flags);
    while (descriptor == -1 && errno == EINTR);
    return descriptor;
}

int OpenFollowedFolder(const char* path) {
    int descriptor;
    do
        descriptor = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (descriptor == -1 && errno == EINTR);
    return descriptor;
}

int OpenToLookAt(int folder, const char* name, bool followLink, struct stat& status) {
    // O_PATH together with O_NOFOLLOW opens a link itself instead of failing with ELOOP, so
    // callers must test the status for S_ISLNK.
    const int flags = O_PATH | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW);
    int descriptor;
    do
        descriptor = ::openat(folder, name, flags);
    while (descriptor == -1 && errno == EINTR);
    if (descriptor == -1) return -1;
    if (::fstat(descriptor, &status) == 0) return descriptor;
    // The close may overwrite errno, which has to tell why fstat failed.
    const int error = errno;
    ::close(descriptor);
    errno = error;
    return -1;
}

int ReopenToRead(int looked) {
    // Room for any int: 14 characters of prefix, at most 11 for the number and the final zero make
    // 26.
    char path[32];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", looked);
    int descriptor;
    // No O_NOFOLLOW here: the entry under /proc/self/fd is itself a link, and following it is what
    // reaches the file.
    do
        descriptor = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (descriptor == -1 && errno == EINTR);
    return descriptor;
}

int OpenRegularToReadAt(int folder, const char* name, bool followLink, struct stat& status) {
    OwnedDescriptor looked(OpenToLookAt(folder, name, followLink, status));
    if (!looked.IsOpen()) return -1;
    if (!S_ISREG(status.st_mode)) {
        // S_ISLNK can only hold when `followLink` is false; otherwise `status` describes the
        // link's target.
        errno = S_ISLNK(status.st_mode) ? ELOOP : EINVAL;
        return -1;
    }
    const int descriptor = ReopenToRead(looked.Get());
    // Closing through Release, not the destructor, lets errno be restored after the close, so the
    // caller sees the reopen's error.
    const int error = errno;
    ::close(looked.Release());
    errno = error;
    return descriptor;
}

std::vector<std::string> FolderEntryNames(int folder, const FileLocation& location) {
    return FolderEntryNames(folder, [&location] { return location; });
}

std::vector<std::string> FolderEntryNames(int folder,
                                          const std::function<FileLocation()>& location) {
    std::vector<std::string> names;
    VisitFolderEntries(folder, location,
                       [&names](const char* name, unsigned char) { names.emplace_back(name); });
    return names;
}

// The duplicated descriptor shares its read position with `folder`, hence the rewinddir: a folder
// listed before would otherwise appear empty. For the same reason `visit` must not list this same
// descriptor.
void VisitFolderEntries(int folder, const std::function<FileLocation()>& location,
                        const std::function<void(const char* name, unsigned char kind)>& visit) {
    // The listing reads through a descriptor of its own, which closedir closes.
    const int listed = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (listed == -1) {
        const int error = errno;
        ThrowFileError(location(), error);
    }
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(::fdopendir(listed), &::closedir);
    // A failed fdopendir does not take over `listed`, and unique_ptr runs no closedir on null, so
    // it is closed by hand.
    if (!listing) {
        const int error = errno;
        ::close(listed);
        ThrowFileError(location(), error);
    }
    ::rewinddir(listing.get());
    for (;;) {
        // readdir returns null both at the end and on failure; only errno tells them apart, and
        // `visit` may have changed it since the last round.
        errno = 0;
        const dirent* entry = ::readdir(listing.get());
        if (!entry) break;
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            visit(entry->d_name, entry->d_type);
    }
    const int error = errno;
    if (error != 0) ThrowFileError(location(), error);
}

FileLocation EntryLocation(const FileLocation& folder, const std::string& name) {
    const auto* bytes = reinterpret_cast<const Binary8Bit::Unit*>(name.data());
    const UStringRef<Binary8Bit> view(bytes, bytes + name.size());
    // Below a binary folder even a UTF-8 name gives a binary location.
    if (!folder.IsBinary() && IsWellFormedUTF8(view)) return folder.Child(AsUTF8(view));
    return FileLocation::CreateBinaryLocation(folder, view);
}

bool EntryNameIn(const FileLocation& folder, const FileLocation& location, std::string& name) {
    if (location.IsEmpty()) return false;
    try {
        if (location.Parent() != folder) return false;
        const auto path = location.LibPath();
        const char* text = reinterpret_cast<const char*>(path.begin());
        const char* slash = std::strrchr(text, '/');
        // "/a/b.txt" gives "b.txt", and a path without a slash is taken whole; "/" leaves an empty
        // name, which the last line turns into false.
        name = slash != nullptr ? std::string(slash + 1) : std::string(text);
    } catch (const std::exception&) {
        return false;
    }
    return !name.empty() && name != "." && name != "..";
}

} // namespace UnixPlatform
