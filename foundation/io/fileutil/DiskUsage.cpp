// Disk usage: one directory loop for a folder, one tree walk (bounded in stack and descriptors,
// never entering a link) for a tree.
#include "foundation/io/fileutil/DiskUsage.h"

#include "foundation/io/fileio/FileLoop.h"
#include "foundation/io/fileio/ThrowFileError.h"
#include "foundation/io/fileio/UnixTreeWalk.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace {

// Throws the file layer's error for errno, naming the walk's current entry.
void ThrowAtEntry(const UnixPlatform::TreeWalk& walk) {
    const int error = errno;
    ThrowFileError(walk.Location(), error);
}

// What the entry of the walk adds: a file its size, a link to a file its target's size.
std::uint64_t EntrySize(UnixPlatform::TreeWalk& walk) {
    struct stat status {};
    if (::fstatat(walk.Folder(), walk.Name().c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        ThrowAtEntry(walk);
    if (S_ISDIR(status.st_mode)) {
        // A folder that cannot be read adds nothing, as its loop would list nothing.
        walk.Enter();
        return 0;
    }
    if (S_ISLNK(status.st_mode) && ::fstatat(walk.Folder(), walk.Name().c_str(), &status, 0) != 0)
        ThrowAtEntry(walk);
    return S_ISREG(status.st_mode) ? static_cast<std::uint64_t>(status.st_size) : 0;
}

} // namespace

std::uint64_t DiskUsage(const FileLocation& folder) {
    std::uint64_t total = 0;
    for (FileLoop loop(folder, U8(""), false); loop.Unfinished(); ++loop)
        if (loop->IsFile()) total += loop->Info().Size();
    return total;
}

std::uint64_t DiskUsageRecursive(const FileLocation& folder) {
    if (folder.IsEmpty()) return 0;
    const auto path = folder.LibPath();
    const UnixPlatform::OwnedDescriptor top(
        ::open(path.begin(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // Nothing there, or nothing that can be listed: nothing to count.
    if (!top.IsOpen()) return 0;
    std::uint64_t total = 0;
    UnixPlatform::TreeWalk walk(top.Get(), folder);
    while (walk.Next())
        if (walk.Step() == UnixPlatform::TreeWalk::Steps::Entry) total += EntrySize(walk);
    return total;
}
