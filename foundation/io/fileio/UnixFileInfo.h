// UnixPlatform::UnixFileInfo: the status of what is at a location, read once with lstat and
// stat and then asked without further system calls. The state tells what the lookup found:
//
//   0  an entry that is not a symbolic link; the target status is the entry's own
//   1  a symbolic link whose target exists; the target status is the target's
//   2  a symbolic link whose target is missing (dangling); the target status is all zero
//   3  nothing could be looked up (or not read yet); both statuses are all zero
//
// Every question about kind, size and times uses the target status, so it follows links. Times
// are kept to the whole second: the sub-second part of the file's times is never read.
#pragma once

#include "foundation/core/time/Instant.h"
#include "foundation/io/filelocation/UnixFileLocation.h"

#include <sys/stat.h>

#include <cstdint>

namespace UnixPlatform {

class UnixFileInfo {
public:
    static constexpr std::int32_t entry = 0;
    static constexpr std::int32_t link = 1;
    static constexpr std::int32_t danglingLink = 2;
    static constexpr std::int32_t noStatus = 3;

    // State 3, both statuses zero.
    UnixFileInfo() noexcept = default;

    // Looks the location up: lstat of its path, then stat for a symbolic link. Returns 0, or the
    // error number of the failed call (the state then says which failed). Throws only when the
    // location cannot be rendered for system calls (LibPath).
    int Set(const FileLocation& location);
    // The same for the entry `name` of the open folder `folderDescriptor` (AT_FDCWD: a path),
    // which spares the system the walk along the folder's path.
    int Set(int folderDescriptor, const char* name);

    std::int32_t State() const noexcept { return state_; }
    // Something is there: an entry, or a link, dangling or not.
    bool Exists() const noexcept { return state_ != noStatus; }
    // The target's size in bytes (0 without a target status).
    std::uint64_t Size() const noexcept { return static_cast<std::uint64_t>(target_.st_size); }
    // The file-type and permission bits of the target (0 without a target status).
    mode_t Mode() const noexcept { return target_.st_mode; }

    // The whole seconds of the target's modification and access times as instants (the
    // microseconds are always 0). Without a target status, 1970-01-01.
    Instant ModificationTime() const noexcept;
    Instant AccessTime() const noexcept;
    // Stores the instant's whole seconds, rounded toward zero, as the target's modification time
    // in this record only; the file is not touched.
    void SetModificationTime(const Instant& time) noexcept;

    const struct stat& TargetStatus() const noexcept { return target_; }
    const struct stat& EntryStatus() const noexcept { return entry_; }

    // Equal when both records have a status and are identical byte for byte (state and both
    // statuses). A record without status equals nothing, not even itself.
    friend bool operator==(const UnixFileInfo& a, const UnixFileInfo& b) noexcept;

private:
    std::int32_t state_ = noStatus;
    struct stat target_ {};
    struct stat entry_ {};
};

} // namespace UnixPlatform
