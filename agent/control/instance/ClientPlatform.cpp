// The platform start-up of the agent: storage folders, the single-instance lock and the
// permission check.
#include "agent/control/instance/ClientPlatform.h"

#include "agent/control/log/EMsg.h"
#include "agent/control/log/LogDate.h"
#include "agent/eval/locks/FileWriteLock.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/io/fileerrors/FileErrorKinds.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>

namespace {

FileWriteLock ZELClientRunningLock;
SiteDataFileLocator siteDataFileLocator = nullptr;

FileLocation LocationOf(const std::string& path) {
    return FileLocation(EncodingCast<UStringRef<UTF8>>(path.c_str()));
}

std::string SystemPath(const FileLocation& location) {
    return location.LibPath().begin();
}

// An open-and-close of `path` with `flags`: 0 or the errno of the failure.
int TryOpen(const std::string& path, int flags) {
    int descriptor;
    do {
        descriptor = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) return errno;
    ::close(descriptor);
    return 0;
}

} // namespace

void PlatformStoragePathSetup() {
    StoragePath::SetStorageLocation(LocationOf(cClientStorageFolder));
    StoragePath::SetLibLocation(LocationOf(cClientLibFolder));
}

LockingDataLocation MakeZELClientRunningLocation() {
    return LockingDataLocation(
        LockingDataLocation::MakeRoot().Child(EncodingCast<UStringRef<UTF8>>(".ZELClientRunning")));
}

bool IsOnlyInstance() {
    const LockingDataLocation location = MakeZELClientRunningLocation();
    if (location.IsDataWriteLocked()) {
        std::fputs("ZELClient is already running.\n", stderr);
        return false;
    }
    try {
        // Without waiting: a second agent that lost the race must stop, not wait for the first.
        if (ZELClientRunningLock.Lock(location, TimeInterval(0))) return true;
        std::fputs("ZELClient is already running.\n", stderr);
        return false;
    } catch (const std::exception&) {
        std::fputs("Unable to acquire ZELClientRunning lock.\n", stderr);
        return false;
    }
}

bool ReleaseOnlyInstance() {
    ReleaseSingleInstanceLock();
    return true;
}

void ReleaseSingleInstanceLock() {
    try {
        ZELClientRunningLock.Unlock();
    } catch (const std::exception&) {
        // The lock file is closed all the same, which releases the lock.
    }
}

bool IsPermissionError(int error) {
    return error == EACCES;
}

bool IsFileWritable(const FileLocation& location) {
    if (location.IsEmpty()) return true;
    const std::string path = SystemPath(location);
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        if (errno == EACCES) return false;
        if (errno != ENOENT) return true;
        const int created = TryOpen(path, O_WRONLY | O_CREAT | O_EXCL);
        if (IsPermissionError(created)) return false;
        if (created == 0 && ::unlink(path.c_str()) != 0 && IsPermissionError(errno)) return false;
        return true;
    }
    if (IsPermissionError(TryOpen(path, O_RDONLY))) return false;
    return !IsPermissionError(TryOpen(path, O_WRONLY));
}

void SetSiteDataFileLocator(SiteDataFileLocator locator) {
    siteDataFileLocator = locator;
}

bool HasRequiredPermissions() {
    try {
        const FileLocation data = StoragePath::GetDataLocation();
        const std::string dataPath = SystemPath(data);
        if (!dataPath.empty()) {
            struct stat status {};
            if (::stat(dataPath.c_str(), &status) != 0) {
                if (errno == EACCES) return false;
                if (errno != ENOENT) return true;
                try {
                    StoragePath::Create();
                } catch (const std::exception&) {
                    if (::access(SystemPath(StoragePath::GetStorageLocation()).c_str(), W_OK) !=
                            0 &&
                        errno == EACCES)
                        return false;
                }
            }
        }
        if (!IsFileWritable(LogDate(0).PathLocation())) return false;
        if (!siteDataFileLocator) return true;
        DIR* folder = ::opendir(dataPath.c_str());
        if (!folder) return true;
        bool writable = true;
        while (const dirent* entry = ::readdir(folder)) {
            const std::string name = entry->d_name;
            if (name == "." || name == ".." || strncasecmp(name.c_str(), "__", 2) == 0) continue;
            struct stat status {};
            if (::stat((dataPath + "/" + name).c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
                continue;
            const FileLocation siteData = siteDataFileLocator(LocationOf(dataPath + "/" + name));
            if (!IsFileWritable(siteData)) {
                DebugMessage("Directory is not writable: ", siteData);
                writable = false;
                break;
            }
        }
        ::closedir(folder);
        return writable;
    } catch (const class FilePermissionError&) { // the class, not the debug-log message
        return false;
    } catch (const std::exception&) {
        return true;
    }
}

bool HasMinimumSystemRequirements() {
    if (HasRequiredPermissions()) return true;
    DoesntHaveRequiredPermissions();
    return false;
}

void SelectDownloadModule() {}
void FlushWorkingSet() {}
void AdjustFileOwnershipAndSecurity(const FileLocation&) {}
std::uint32_t AdjustStackLimit(std::uint32_t) {
    return 0;
}
