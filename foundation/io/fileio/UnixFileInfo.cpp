// The status lookup: the entry itself first, then the target of a symbolic link.
#include "foundation/io/fileio/UnixFileInfo.h"

#include "foundation/io/fileio/UnixFileTime.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

namespace UnixPlatform {

namespace {

constexpr std::int64_t microsecondsPerSecond = 1000000;

} // namespace

Instant UnixFileInfo::ModificationTime() const noexcept {
    return SecondsToInstant(target_.st_mtim.tv_sec);
}

Instant UnixFileInfo::AccessTime() const noexcept {
    return SecondsToInstant(target_.st_atim.tv_sec);
}

void UnixFileInfo::SetModificationTime(const Instant& time) noexcept {
    // The file is given whole seconds only, so the record drops the sub-second part too and
    // stays what a fresh look-up of the file would show.
    target_.st_mtim.tv_sec = static_cast<time_t>(InstantToFileTime(time) / microsecondsPerSecond);
    target_.st_mtim.tv_nsec = 0;
}

bool operator==(const UnixFileInfo& a, const UnixFileInfo& b) noexcept {
    if (a.state_ == UnixFileInfo::noStatus || b.state_ == UnixFileInfo::noStatus) return false;
    return a.state_ == b.state_ && std::memcmp(&a.target_, &b.target_, sizeof a.target_) == 0 &&
           std::memcmp(&a.entry_, &b.entry_, sizeof a.entry_) == 0;
}

int UnixFileInfo::Set(const FileLocation& location) {
    const auto path = location.LibPath();
    return Set(AT_FDCWD, path.begin());
}

int UnixFileInfo::Set(int folderDescriptor, const char* name) {
    state_ = noStatus;
    target_ = {};
    entry_ = {};
    if (::fstatat(folderDescriptor, name, &entry_, AT_SYMLINK_NOFOLLOW) != 0) {
        const int error = errno;
        entry_ = {};
        return error;
    }
    if (!S_ISLNK(entry_.st_mode)) {
        target_ = entry_;
        state_ = entry;
        return 0;
    }
    if (::fstatat(folderDescriptor, name, &target_, 0) != 0) {
        const int error = errno;
        target_ = {};
        state_ = danglingLink;
        return error;
    }
    state_ = link;
    return 0;
}

} // namespace UnixPlatform
