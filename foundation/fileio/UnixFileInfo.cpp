// The status lookup: the entry itself first, then the target of a symbolic link.
#include "foundation/fileio/UnixFileInfo.h"

#include <cerrno>

namespace UnixPlatform {

int UnixFileInfo::Set(const FileLocation& location) {
    const auto path = location.LibPath();
    state_ = noStatus;
    target_ = {};
    entry_ = {};
    if (::lstat(path.begin(), &entry_) != 0) {
        const int error = errno;
        entry_ = {};
        return error;
    }
    if (!S_ISLNK(entry_.st_mode)) {
        target_ = entry_;
        state_ = entry;
        return 0;
    }
    if (::stat(path.begin(), &target_) != 0) {
        const int error = errno;
        target_ = {};
        state_ = danglingLink;
        return error;
    }
    state_ = link;
    return 0;
}

} // namespace UnixPlatform
