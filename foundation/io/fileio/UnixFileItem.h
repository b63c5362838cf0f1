// UnixPlatform::FileItem: a location together with the status of what is there (UnixFileInfo.h),
// read once and then asked without further system calls. The directory loops hand out one item
// per entry; the portable FileItem (FileItem.h) adds the constructor that looks a location up.
#pragma once

#include "foundation/core/time/Instant.h"
#include "foundation/io/fileio/UnixFileInfo.h"
#include "foundation/io/filelocation/FileLocation.h"

namespace UnixPlatform {

class FileItem {
public:
    // The empty location, state 3.
    FileItem() noexcept = default;

    // Sets the location and looks it up (UnixFileInfo::Set); returns 0 or the error number.
    int Lookup(const FileLocation& location);
    // Sets the location and looks up the same thing as the entry `name` of the open folder
    // `folderDescriptor`, which holds it (UnixFileInfo::Set).
    int Lookup(const FileLocation& location, int folderDescriptor, const char* name);

    // The kind of the target, following symbolic links. An item without status (state 3)
    // throws FileItemError naming its location; a dangling link is none of them.
    bool IsFile() const;
    bool IsDirectory() const;
    // A character or block device.
    bool IsDev() const;
    bool IsFifo() const;
    bool IsSocket() const;

    // The target's modification time to the whole second; an item without status throws
    // FileItemError naming its location.
    Instant ModificationTime() const;
    // Sets the modification time of the file to the instant's whole seconds (rounded toward
    // zero), keeping its access time; the record takes the new time first and keeps it even when
    // the file cannot be changed. Throws InvalidStats for an item without status;
    // FilePermissionError (EACCES) and FileNotFoundError (ENOENT) naming the location, and a
    // plain FileIOError naming the display path for any other failure.
    void SetModificationTime(const Instant& time);
    // The instant as the file system can hold it. File times here are microseconds since 1970
    // like instants, so it comes back unchanged.
    static Instant RoundToFileSystem(const Instant& time) noexcept;
    // The offset of the file system's clock from UTC, in seconds: always 0 here.
    static long GetTimeBias() noexcept { return 0; }

    // Whether a failed lookup is an error: always, except a dangling link when
    // `ignoreDanglingLink` is set.
    bool MustReportError(bool ignoreDanglingLink) const noexcept;
    // Throws the mapped file error (ThrowFileError.h) for `error`, naming the item's location,
    // when MustReportError says so; nothing for 0.
    void HandleGetError(int error, bool ignoreDanglingLink) const;
    // The negation of MustReportError.
    bool HandleTryToGetError(bool ignoreDanglingLink) const noexcept {
        return !MustReportError(ignoreDanglingLink);
    }

    const UnixFileInfo& Info() const noexcept { return info_; }
    const FileLocation& Location() const noexcept { return location_; }

private:
    // The target's file-type bits; throws FileItemError without status.
    mode_t TypeBits() const;

    UnixFileInfo info_;
    FileLocation location_;
};

} // namespace UnixPlatform
