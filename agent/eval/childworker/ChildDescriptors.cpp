// HighestFileDescriptor and CloseFileDescriptors.
#include "agent/eval/childworker/ChildDescriptors.h"

#include "foundation/text/numerals/PointersToUint32.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

} // namespace

int HighestFileDescriptor() {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/fd", static_cast<int>(getpid()));
    const std::unique_ptr<DIR, DirCloser> dir(opendir(path));
    if (!dir) return 0;
    std::uint32_t highest = 0;
    // readdir on a stream of our own is thread-safe in glibc; readdir_r is deprecated there.
    while (const dirent* entry = readdir(dir.get())) {
        const auto* name = reinterpret_cast<const std::uint8_t*>(entry->d_name);
        std::uint32_t number = 0;
        if (PointersToUint32(name, name + std::strlen(entry->d_name), number))
            highest = std::max(highest, number);
    }
    return static_cast<int>(std::min<std::uint32_t>(highest, 0x7FFFFFFF));
}

void CloseFileDescriptors(int first, int last, const int* keep, unsigned keepCount) {
    for (int fd = first; fd <= last && fd >= first; ++fd) {
        const bool kept = keep && std::find(keep, keep + keepCount, fd) != keep + keepCount;
        if (!kept) fcntl(fd, F_SETFD, FD_CLOEXEC);
        if (fd == last) break; // last may be INT_MAX
    }
}
