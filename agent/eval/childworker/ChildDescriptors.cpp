// HighestFileDescriptor, CloseFileDescriptors and MarkDescriptorsCloseOnExecFrom.
#include "agent/eval/childworker/ChildDescriptors.h"

#include "foundation/text/numerals/PointersToUint32.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

// Marks `low` to `high` close-on-exec: in one call where the system can, else one by one up to
// the descriptor limit.
void MarkRange(unsigned low, unsigned high) {
    if (::close_range(low, high, CLOSE_RANGE_CLOEXEC) == 0) return;
    struct rlimit limit {};
    const unsigned long top =
        ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
            ? static_cast<unsigned long>(limit.rlim_cur)
            : 65536UL;
    for (unsigned long fd = low; fd <= high && fd < top; ++fd)
        fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
}

// The lowest kept descriptor at `from` or above; false when there is none.
bool NextKept(unsigned from, const int* keep, unsigned keepCount, unsigned& next) {
    bool found = false;
    for (unsigned i = 0; i < keepCount; ++i) {
        if (keep[i] < 0 || static_cast<unsigned>(keep[i]) < from) continue;
        if (!found || static_cast<unsigned>(keep[i]) < next) next = static_cast<unsigned>(keep[i]);
        found = true;
    }
    return found;
}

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

void MarkDescriptorsCloseOnExecFrom(int first, const int* keep, unsigned keepCount) {
    unsigned from = static_cast<unsigned>(std::max(first, 0));
    unsigned kept = 0;
    while (keep && NextKept(from, keep, keepCount, kept)) {
        if (kept > from) MarkRange(from, kept - 1);
        from = kept + 1;
    }
    MarkRange(from, ~0U);
}
