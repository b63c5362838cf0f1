// The data folder's removal seen on a held descriptor, and the minute between full checks.
#include "agent/client/loop/FolderRemovalWatch.h"

#include <fcntl.h>
#include <sys/stat.h>

FolderRemovalWatch::FolderRemovalWatch(Clock clock)
    : clock_(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })) {}

bool FolderRemovalWatch::CheckDue(bool afterFailure) const {
    if (afterFailure || !folder_.IsOpen()) return true;
    if (clock_() - lastCheck_ >= cCheckInterval) return true;
    struct stat status {};
    return ::fstat(folder_.Get(), &status) != 0 || status.st_nlink == 0;
}

void FolderRemovalWatch::Checked(const std::string& path) {
    // The folder is the agent's own: opened without following a link at its name, and only to
    // be looked at.
    folder_ = UnixPlatform::OwnedDescriptor(UnixPlatform::OpenFolderAt(AT_FDCWD, path.c_str()));
    lastCheck_ = clock_();
}
