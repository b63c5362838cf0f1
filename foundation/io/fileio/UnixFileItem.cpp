// File items: the kind questions on a looked-up status, and the rule for lookup failures.
#include "foundation/io/fileio/UnixFileItem.h"

#include "foundation/io/fileio/FileLayerErrors.h"
#include "foundation/io/fileio/ThrowFileError.h"
#include "foundation/io/fileio/UnixFileTime.h"
#include "foundation/io/fileio/UnixPathWalk.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <sys/time.h>

#include <cerrno>

namespace UnixPlatform {

// Keeps a location with the status read for it, and answers the kind and time questions from that
// record. A lookup must have found a status first, since the questions throw without one. The kind
// questions all go through TypeBits, which holds that check. Setting a modification time goes back
// to the file system: it walks to the location again and maps a failure to a file error.
int FileItem::Lookup(const FileLocation& location) {
    location_ = location;
    return info_.Set(location_);
}

int FileItem::Lookup(const FileLocation& location, int folderDescriptor, const char* name) {
    location_ = location;
    return info_.Set(folderDescriptor, name);
}

mode_t FileItem::TypeBits() const {
    if (info_.State() == UnixFileInfo::noStatus) throw FileItemError(location_, 0);
    // The mask drops the permission bits: octal mode 0100644 becomes 0100000, which equals
    // S_IFREG.
    return info_.Mode() & S_IFMT;
}

bool FileItem::IsFile() const {
    return TypeBits() == S_IFREG;
}

bool FileItem::IsDirectory() const {
    return TypeBits() == S_IFDIR;
}

bool FileItem::IsDev() const {
    const mode_t type = TypeBits();
    return type == S_IFCHR || type == S_IFBLK;
}

bool FileItem::IsFifo() const {
    return TypeBits() == S_IFIFO;
}

bool FileItem::IsSocket() const {
    return TypeBits() == S_IFSOCK;
}

Instant FileItem::ModificationTime() const {
    if (info_.State() == UnixFileInfo::noStatus) throw FileItemError(location_, 0);
    return info_.ModificationTime();
}

void FileItem::SetModificationTime(const Instant& time) {
    if (info_.State() == UnixFileInfo::noStatus) throw InvalidStats();
    info_.SetModificationTime(time);
    // Both times are read back from the record, so it must take the new time first. Slot 0 is the
    // access time, slot 1 the modification time.
    const struct timespec times[2] = {
        {info_.TargetStatus().st_atim.tv_sec, 0},
        {info_.TargetStatus().st_mtim.tv_sec, 0},
    };
    // Set on the entry the walk found, relative to its folder: a link swapped in at the name
    // since is the link's own time, never the time of what it leads to.
    int error = 0;
    try {
        const WalkedEntry entry = WalkTo(location_, LastLink::Followed);
        if (::utimensat(entry.Folder(), entry.Name(), times, AT_SYMLINK_NOFOLLOW) == 0) return;
        error = errno;
    } catch (const FileIOError& walk) {
        // A failed walk joins a failed utimensat here, so both get the same mapping to error types
        // below.
        error = walk.GetCode();
    }
    if (error == EACCES) throw FilePermissionError(location_, error);
    if (error == ENOENT) throw FileNotFoundError(location_, error);
    throw FileIOError(::FileLocation(location_.GetDisplayPath()), error);
}

Instant FileItem::RoundToFileSystem(const Instant& time) noexcept {
    return FileTimeToInstant(InstantToFileTime(time));
}

bool FileItem::MustReportError(bool ignoreDanglingLink) const noexcept {
    return !(ignoreDanglingLink && info_.State() == UnixFileInfo::danglingLink);
}

void FileItem::HandleGetError(int error, bool ignoreDanglingLink) const {
    if (MustReportError(ignoreDanglingLink)) ::ThrowFileError(location_, error);
}

} // namespace UnixPlatform
