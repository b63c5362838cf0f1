// Disk usage: one directory loop per folder.
#include "foundation/io/fileutil/DiskUsage.h"

#include "foundation/io/fileio/FileLoop.h"
#include "foundation/io/fileio/UnixFileInfo.h"

namespace {

// A real folder, not a symbolic link to one.
bool IsOwnFolder(const FileItem& item) {
    return item.Info().State() == UnixPlatform::UnixFileInfo::entry && item.IsDirectory();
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
    std::uint64_t total = 0;
    for (FileLoop loop(folder, U8(""), false); loop.Unfinished(); ++loop) {
        if (loop->IsFile())
            total += loop->Info().Size();
        else if (IsOwnFolder(*loop))
            total += DiskUsageRecursive(loop->Location());
    }
    return total;
}
